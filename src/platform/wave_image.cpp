// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wave_image.h"

#include <algorithm>
#include <cctype>

namespace plat {

namespace {

uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

bool IdIs(const uint8_t* p, const char* id) {
  for (int i = 0; i < 4; ++i)
    if (std::tolower(p[i]) != std::tolower(static_cast<unsigned char>(id[i]))) return false;
  return true;
}

}  // namespace

bool ParseWaveImage(const uint8_t* image, size_t size, WaveImage& out) {
  out = WaveImage{};
  if (!image || size < 12 || !IdIs(image, "RIFF")) return false;
  bool haveFormat = false;
  size_t pos = 12;
  while (pos + 8 <= size) {
    const uint8_t* chunk = image + pos;
    const uint32_t len = Le32(chunk + 4);
    const size_t body = pos + 8;
    if (IdIs(chunk, "fmt ")) {
      if (len < 16 || body + 16 > size) return false;
      WaveFormat& f = out.format;
      f.formatTag = Le16(image + body);
      f.channels = Le16(image + body + 2);
      f.samplesPerSec = Le32(image + body + 4);
      f.bitsPerSample = Le16(image + body + 14);
      f.blockAlign = static_cast<uint16_t>(f.channels * (f.bitsPerSample / 8));
      f.avgBytesPerSec = f.blockAlign * f.samplesPerSec;
      haveFormat = true;
    } else if (IdIs(chunk, "data")) {
      if (!haveFormat) return false;
      const WaveFormat& f = out.format;
      if (f.formatTag != 1 || (f.bitsPerSample != 8 && f.bitsPerSample != 16) ||
          f.channels < 1 || f.channels > 2 || f.samplesPerSec < kLowestWaveRate ||
          f.samplesPerSec > kHighestWaveRate)
        return false;
      out.data = image + body;
      out.size = std::min<size_t>(len, size - body);
      out.size -= out.size % f.blockAlign;
      return true;
    }
    // Chunks are padded to an even length.
    const size_t next = body + len + (len & 1);
    if (next <= pos) return false;
    pos = next;
  }
  return false;
}

}  // namespace plat
