// SPDX-License-Identifier: GPL-3.0-or-later
// A RIFF/WAVE image in memory: the one wave parser, the wave player's rules
// on top of it, the player itself, the tone player and the headless mixdown.
#include "fuzz_support.h"

#include "console/settings.h"
#include "platform/headless/mixdown.h"
#include "platform/wave_image.h"
#include "wave/wave.h"

// One buffer is parsed in place by two readers, whose offsets and sizes are checked against the
// input, and is then played whether or not they accepted it. Playback runs on the headless
// platform, reset for each input, and ends with the audio being rendered.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  plat::headless::Reset();
  fuzz::ThrowOnExit();
  ConsoleStartup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  plat::WaveImage img;
  if (plat::ParseWaveImage(data, size, img)) {
    fuzz::Require(img.data == data + img.dataOffset && img.dataOffset + img.bytes <= size,
                  "wave image inside the input");
    // With a blockAlign of 4 and 10 data bytes, a size of 8 passes and 10 does not.
    fuzz::Require(img.size <= img.bytes && img.size % img.format.blockAlign == 0, "whole frames");
    fuzz::Require(img.format.samplesPerSec >= plat::kLowestWaveRate &&
                      img.format.samplesPerSec <= plat::kHighestWaveRate,
                  "a rate we play");
    plat::headless::EstimateToneHz(img);
  }
  TWaveChunks chunks;
  if (FindWaveChunks(data, size, chunks))
    fuzz::Require(chunks.dataOffset + chunks.dataSize <= size, "data chunk inside the input");

  plat::headless::Reset();
  StopWave();
  try {
    // The first byte also picks the player's switches: 0x03 turns on both, 'R' (0x52) just the
    // second.
    wave::State.FastRateOn = size > 0 && (data[0] & 1);
    wave::State.PeriodCutOn = size > 0 && (data[0] & 2);
    PlayWaveBuffer(data, size);
    StopWave();
    if (plat::PlaySoundLoop(data, size)) {
      plat::Sleep(20);
      plat::StopSound();
    }
    plat::headless::RenderAudio();
  } catch (const fuzz::Exited&) {
  }
  // Placed after the catch, so the switches are cleared even when an exit cuts playback short.
  wave::State.FastRateOn = wave::State.PeriodCutOn = false;
  return 0;
}
