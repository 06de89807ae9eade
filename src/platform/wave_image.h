// SPDX-License-Identifier: GPL-3.0-or-later
// RIFF/WAVE images in memory: the one parser every reader of waves goes
// through, and the one writer of their 44-byte header.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>

namespace plat {

// Sample rates a wave may declare. A corrupt header saying 1 Hz would turn a
// short file into minutes of sound; nothing we play is outside this range.
constexpr uint32_t kLowestWaveRate = 1000;
constexpr uint32_t kHighestWaveRate = 192000;
constexpr size_t kWaveHeaderSize = 44;

enum class WaveFault { None, NotRiff, ShortFormat, DataBeforeFormat, Unplayable, NoData };

struct WaveImage {
  WaveFormat format;  // block alignment and byte rate computed, not read
  const uint8_t* data = nullptr;
  size_t size = 0;        // bytes of whole sample frames, clipped to the image
  size_t bytes = 0;       // every sample byte the image holds, a part frame too
  size_t dataOffset = 0;  // where the samples begin in the image
  uint32_t declared = 0;  // the data chunk's own size
  bool clamped = false;   // the data chunk claims more than the image holds
  bool formatFirst = false;  // the fmt chunk right after the RIFF header
  bool waveForm = false;     // the form type says "WAVE"
  WaveFault fault = WaveFault::None;
};

// Walks the chunks (ids without regard to case, odd sizes padded) to the
// first data chunk. False, with the fault, when the image is not one we can
// play: not RIFF, a fmt chunk too short, no fmt before the data, not PCM of
// 1 or 2 channels of 8 or 16 bits at a rate in the range above, or no data
// chunk inside the image. Which of the looser facts (fmt not first, a data
// chunk cut short, another form type) a reader accepts is its own rule.
bool ParseWaveImage(const uint8_t* image, size_t size, WaveImage& out);
const char* WaveFaultText(WaveFault fault);

// A PCM format with its block alignment and byte rate computed.
WaveFormat PcmWaveFormat(uint32_t rate, int bits, int channels);
// Writes the 44 bytes: RIFF (data size + 36), WAVE, a 16-byte fmt chunk
// holding the format's fields as they are, and the data chunk's header.
void WriteWaveHeader(uint8_t* header, const WaveFormat& format, uint32_t dataSize);

}  // namespace plat
