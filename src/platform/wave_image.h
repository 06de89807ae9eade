// SPDX-License-Identifier: GPL-3.0-or-later
// Reading a RIFF/WAVE image in memory: what the tone player and the wave
// recorders of both backends need.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>

namespace plat {

// Sample rates a wave may declare. A corrupt header saying 1 Hz would turn a
// short file into minutes of sound; nothing we play is outside this range.
constexpr uint32_t kLowestWaveRate = 1000;
constexpr uint32_t kHighestWaveRate = 192000;

struct WaveImage {
  WaveFormat format;  // block alignment and byte rate computed, not read
  const uint8_t* data = nullptr;
  size_t size = 0;  // bytes of whole sample frames, clipped to the image
};

// Finds the format and the data chunk, skipping other chunks. False when
// the image is not one we can play (not PCM, not 1 or 2 channels of 8 or
// 16 bits, a rate outside the range above, no format before the data).
bool ParseWaveImage(const uint8_t* image, size_t size, WaveImage& out);

}  // namespace plat
