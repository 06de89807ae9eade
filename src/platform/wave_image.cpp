// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wave_image.h"

#include "platform/text_bytes.h"

#include <algorithm>
#include <cstring>

namespace plat {

namespace {

// Walks a RIFF image chunk by chunk to its samples, and builds the format and header for writing
// one. ParseWaveImage takes the format from the last fmt chunk before the data, has Playable judge
// it, then points into the caller's buffer; nothing is copied, so the image must outlive the
// result. Failures go through Fail, which records the reason and returns false.
bool IdIs(const uint8_t* p, const char* id) {
  for (int i = 0; i < 4; ++i)
    if (Lower(static_cast<char>(p[i])) != Lower(id[i])) return false;
  return true;
}

// The bounds on bits and channels also keep the block alignment between 1 and 4, so the remainder
// taken in ParseWaveImage never divides by zero.
bool Playable(const WaveFormat& f) {
  return f.formatTag == 1 && (f.bitsPerSample == 8 || f.bitsPerSample == 16) && f.channels >= 1 &&
         f.channels <= 2 && f.samplesPerSec >= kLowestWaveRate && f.samplesPerSec <= kHighestWaveRate;
}

bool Fail(WaveImage& out, WaveFault fault) {
  out.fault = fault;
  return false;
}

}  // namespace

bool ParseWaveImage(const uint8_t* image, size_t size, WaveImage& out) {
  out = WaveImage{};
  if (!image || size < 12 || !IdIs(image, "RIFF")) return Fail(out, WaveFault::NotRiff);
  out.waveForm = IdIs(image + 8, "WAVE");
  bool haveFormat = false;
  // Held in 64 bits so that adding a chunk length near 4 GB cannot wrap where size_t has 32.
  uint64_t pos = 12;
  while (pos + 8 <= size) {
    const uint8_t* chunk = image + pos;
    const uint32_t len = Le32(chunk + 4);
    const uint64_t body = pos + 8;
    if (IdIs(chunk, "fmt ")) {
      // Both the declared length and the image must cover the 16 bytes of fields; a longer fmt
      // chunk passes and its extra bytes are ignored.
      if (len < 16 || body + 16 > size) return Fail(out, WaveFault::ShortFormat);
      out.format = PcmWaveFormat(Le32(chunk + 12), Le16(chunk + 22), Le16(chunk + 10));
      // PcmWaveFormat sets the tag to 1, so the declared one is put back for Playable to judge.
      out.format.formatTag = Le16(chunk + 8);
      if (!haveFormat) out.formatFirst = pos == 12;
      haveFormat = true;
    } else if (IdIs(chunk, "data")) {
      if (!haveFormat) return Fail(out, WaveFault::DataBeforeFormat);
      if (!Playable(out.format)) return Fail(out, WaveFault::Unplayable);
      out.dataOffset = static_cast<size_t>(body);
      out.data = image + body;
      out.declared = len;
      // The loop condition keeps body at or below size, so the subtraction cannot wrap.
      out.clamped = len > size - body;
      out.bytes = out.clamped ? static_cast<size_t>(size - body) : len;
      // Drops a part frame at the end: 1003 bytes of 16-bit stereo, 4 bytes a frame, give 1000.
      out.size = out.bytes - out.bytes % out.format.blockAlign;
      return true;
    }
    // A chunk running past the end leaves no data chunk after it.
    pos = body + len + (len & 1);
  }
  return Fail(out, WaveFault::NoData);
}

const char* WaveFaultText(WaveFault fault) {
  switch (fault) {
    case WaveFault::None: return "a wave we can play";
    case WaveFault::NotRiff: return "not a RIFF/WAVE stream";
    case WaveFault::ShortFormat: return "short fmt chunk";
    case WaveFault::DataBeforeFormat: return "data chunk before fmt chunk";
    case WaveFault::Unplayable: return "unsupported format (want PCM, 1 or 2 channels, 8 or 16 bits, 1000..192000 Hz)";
    case WaveFault::NoData: return "no data chunk";
  }
  return "";
}

WaveFormat PcmWaveFormat(uint32_t rate, int bits, int channels) {
  WaveFormat f;
  f.formatTag = 1;
  f.channels = static_cast<uint16_t>(channels);
  f.samplesPerSec = rate;
  f.bitsPerSample = static_cast<uint16_t>(bits);
  // Two channels of 16 bits give 4 bytes a frame, and 176400 bytes a second at 44100 Hz.
  f.blockAlign = static_cast<uint16_t>(channels * (bits / 8));
  f.avgBytesPerSec = f.blockAlign * rate;
  return f;
}

void WriteWaveHeader(uint8_t* h, const WaveFormat& f, uint32_t dataSize) {
  std::memcpy(h, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes, and 44 - 8 is 36.
  PutLe32(h + 4, dataSize + 36);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutLe32(h + 16, 16);
  PutLe16(h + 20, f.formatTag);
  PutLe16(h + 22, f.channels);
  PutLe32(h + 24, f.samplesPerSec);
  PutLe32(h + 28, f.avgBytesPerSec);
  PutLe16(h + 32, f.blockAlign);
  PutLe16(h + 34, f.bitsPerSample);
  std::memcpy(h + 36, "data", 4);
  PutLe32(h + 40, dataSize);
}

}  // namespace plat
