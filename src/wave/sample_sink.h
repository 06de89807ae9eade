// SPDX-License-Identifier: GPL-3.0-or-later
// Where a voice that makes its own samples (the diphone voice) sends them:
// a wave image to play to its end, and whether the sound still goes on
// before the next image is made. The speech core passes its own, which also
// waits for a system voice and stops on a key.
#pragma once

#include "wave/wave.h"

struct TSampleSink {
  void (*play)(const TWaveBuffer& image) = nullptr;
  bool (*busy)() = nullptr;
};

// Plain wave playback, for a voice used without the speech core.
extern const TSampleSink WavePlaybackSink;
