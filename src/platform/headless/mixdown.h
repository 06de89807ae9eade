// Sound helpers of the headless backend: reading RIFF images, estimating a
// tone's pitch. The mixdown itself is RenderAudio in headless.h.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>

namespace plat::headless {

struct WaveImage {
  WaveFormat format;
  const uint8_t* data = nullptr;
  size_t size = 0;  // bytes of sample data, clipped to the image
};

// Finds the format and the data chunk of a RIFF/WAVE image. False when it
// is not one we can play (not PCM, not 8 or 16 bit, no data).
bool ParseWaveImage(const uint8_t* image, size_t size, WaveImage& out);

// Cycles of the wave over its length: the number of rises through the
// middle level, per second. 0 when it never rises.
int EstimateToneHz(const WaveImage& w);

}  // namespace plat::headless
