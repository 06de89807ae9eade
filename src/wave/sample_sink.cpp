// SPDX-License-Identifier: GPL-3.0-or-later
#include "wave/sample_sink.h"

namespace {

// A key ends the wait too, since WaveBusy then stops the sound.
void PlayAndWait(const TWaveBuffer& image) {
  PlayWaveBuffer(image);
  while (WaveBusy()) plat::WaitMessage();
}

}  // namespace

const TSampleSink WavePlaybackSink{PlayAndWait, WaveBusy};
