// SPDX-License-Identifier: GPL-3.0-or-later
// Wave images, piece sizes, block padding and period cutting: the parts of
// wave playback that need no device.
#include "wave/wave.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Stores v low byte first, the byte order of RIFF numbers: 5000 is 0x1388 and becomes 88 13 00 00.
// The vector must already reach at + 4, because nothing here grows it or checks the index.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The size written in the header and the bytes really added are separate arguments, so a header
// can claim more than its body holds. The body is zero-filled, and no pad byte follows an odd one.
void Append(std::vector<uint8_t>& b, const char* id, uint32_t size, size_t bodyBytes) {
  size_t at = b.size();
  b.resize(at + 8 + bodyBytes, 0);
  std::memcpy(b.data() + at, id, 4);
  Put32(b, at + 4, size);
}

// dataSize counts bytes, not samples, so 16-bit stereo gets a quarter as many frames. The body is
// 128, the silent level of 8-bit sound.
std::vector<uint8_t> Wave(uint32_t dataSize, uint32_t rate = 11025, int bits = 8, int channels = 1) {
  std::vector<uint8_t> b(44 + dataSize, 128);
  FillWaveHeader(b.data(), dataSize, rate, bits, channels);
  return b;
}

TEST(FillWaveHeader, WritesTheFieldsPlaybackReads) {
  auto b = Wave(1000, 16000, 16, 2);
  TWaveChunks w;
  ASSERT_TRUE(FindWaveChunks(b.data(), b.size(), w));
  EXPECT_EQ(w.rate, 16000u);
  EXPECT_EQ(w.bits, 16);
  EXPECT_EQ(w.channels, 2);
  EXPECT_EQ(w.dataOffset, 44u);
  EXPECT_EQ(w.dataSize, 1000u);
  EXPECT_FALSE(w.clamped);
  uint32_t riff = b[4] | b[5] << 8 | b[6] << 16 | b[7] << 24;
  uint32_t byteRate = b[28] | b[29] << 8 | b[30] << 16 | b[31] << 24;
  // The RIFF size leaves out its own 8-byte header: 44 + 1000 - 8 = 1036. The byte rate below is
  // 16000 frames of 2 channels at 2 bytes each, 64000.
  EXPECT_EQ(riff, 1036u);
  EXPECT_EQ(byteRate, 64000u);
  EXPECT_EQ(b[32], 1);  // block alignment stays as the template has it
}

TEST(FindWaveChunks, SkipsChunksBeforeDataAndIgnoresIdCase) {
  std::vector<uint8_t> b(44, 0);
  FillWaveHeader(b.data(), 0, 11025, 8, 1);
  // Cutting at 36 keeps the 12-byte RIFF header and the 24-byte fmt chunk but drops the template's
  // empty data chunk, which would otherwise be found first.
  b.resize(36);
  b[0] = 'r';
  b[13] = 'M';
  Append(b, "LIST", 10, 10);
  Append(b, "fact", 4, 4);
  Append(b, "DATA", 300, 300);
  TWaveChunks w;
  ASSERT_TRUE(FindWaveChunks(b.data(), b.size(), w));
  // Each skipped chunk costs its 8-byte header plus its body, 18 for LIST and 12 for fact. The
  // last 8 is the data header itself, so the samples start at 74.
  EXPECT_EQ(w.dataOffset, 36u + 18 + 12 + 8);
  EXPECT_EQ(w.dataSize, 300u);
}

TEST(FindWaveChunks, ADataChunkPastTheImageIsCutToIt) {
  auto b = Wave(100);
  // Offset 40 is the data size. Only 100 bytes follow the header, so a claim of 5000 is lowered to
  // 100 and clamped tells the caller so.
  Put32(b, 40, 5000);
  TWaveChunks w;
  ASSERT_TRUE(FindWaveChunks(b.data(), b.size(), w));
  EXPECT_EQ(w.dataSize, 100u);
  EXPECT_TRUE(w.clamped);
}

TEST(FindWaveChunks, RejectsBrokenImages) {
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
  };
  std::vector<Case> cases;
  cases.push_back({"empty", {}});
  {
    auto b = Wave(100);
    b.resize(12);
    cases.push_back({"only the RIFF header", b});
  }
  {
    auto b = Wave(100);
    std::memcpy(b.data(), "RIFX", 4);
    cases.push_back({"not RIFF", b});
  }
  {
    auto b = Wave(100);
    std::memcpy(b.data() + 12, "junk", 4);
    cases.push_back({"no fmt right after the header", b});
  }
  {
    auto b = Wave(100);
    Put32(b, 16, 0x7FFFFFF0);
    cases.push_back({"fmt size beyond the image", b});
  }
  {
    auto b = Wave(100);
    // Eight bytes of format end after the sample rate, while the bits per sample lie at bytes 14
    // and 15 of the chunk body.
    Put32(b, 16, 8);
    cases.push_back({"fmt too short for a format", b});
  }
  {
    auto b = Wave(100);
    std::memcpy(b.data() + 36, "LIST", 4);
    // In 32-bit arithmetic 44 + 0xFFFFFFF0 wraps round to 28, so a walk that added without care
    // would step backwards instead of leaving the image.
    Put32(b, 40, 0xFFFFFFF0);
    cases.push_back({"a huge chunk and no data", b});
  }
  {
    auto b = Wave(100, 11025, 8, 0);
    cases.push_back({"0 channels", b});
  }
  {
    auto b = Wave(100, 11025, 0, 1);
    cases.push_back({"0 bits", b});
  }
  {
    auto b = Wave(100, 0, 8, 1);
    cases.push_back({"rate 0", b});
  }
  {
    auto b = Wave(1500, 1, 8, 1);
    cases.push_back({"rate 1 Hz (25 minutes of sound from 1500 bytes)", b});
  }
  {
    auto b = Wave(100, 5000000, 8, 1);
    cases.push_back({"rate 5 MHz", b});
  }
  for (const auto& c : cases) {
    TWaveChunks w;
    EXPECT_FALSE(FindWaveChunks(c.image.data(), c.image.size(), w)) << c.what;
  }
}

TEST(WavePieceSize, NeverLeavesALastPieceOfLessThan257Bytes) {
  struct Case {
    uint32_t dataSize;
    std::vector<uint32_t> pieces;
  };
  // The split depends on what a full 65534-byte piece would leave. For 65700 that is 166, so the
  // first piece gives up 256 bytes and the last becomes 422; for 65790 it is 256, and the first
  // piece stays full.
  const Case cases[] = {
      {100, {100}},
      {65534, {65534}},
      {65535, {65278, 257}},
      {65700, {65278, 422}},
      {65789, {65278, 511}},
      {65790, {65534, 256}},
      {131068, {65534, 65534}},
  };
  for (const auto& c : cases) {
    std::vector<uint32_t> got;
    // The loop ends only if every piece is above zero and no larger than what is left; a larger
    // one would wrap the unsigned counter.
    for (uint32_t left = c.dataSize; left > 0;) {
      uint32_t p = WavePieceSize(left);
      got.push_back(p);
      left -= p;
    }
    EXPECT_EQ(got, c.pieces) << c.dataSize;
  }
}

TEST(FillWaveBlock, PadsShortEightBitMonoPiecesWithSilence) {
  // 0xAA is neither the sample value nor a silence level, so a byte the function failed to write
  // shows up in the checks.
  std::vector<uint8_t> block(WaveBlockSize, 0xAA);
  std::vector<uint8_t> piece(100, 200);
  EXPECT_EQ(FillWaveBlock(block.data(), piece.data(), 100, 8, 1), 256u);
  EXPECT_EQ(block[0], 200);
  EXPECT_EQ(block[98], 200);
  EXPECT_EQ(block[99], 128);  // the last copied byte
  for (int i = 100; i < 256; ++i) ASSERT_EQ(block[i], 128) << i;
}

TEST(FillWaveBlock, LastByteAndPaddingByFormat) {
  struct Case {
    uint32_t n;
    int bits, channels;
    uint32_t length;
    uint8_t lastCopied;
    uint8_t pad;
  };
  const Case cases[] = {
      {65534, 8, 1, 65534, 7, 0},  // a full block keeps its last byte
      {1000, 8, 1, 1000, 128, 0},
      {100, 16, 1, 256, 7, 0},     // other formats: padded with zero silence
      {100, 8, 2, 256, 7, 128},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> block(WaveBlockSize, 0xAA);
    std::vector<uint8_t> piece(c.n, 7);
    EXPECT_EQ(FillWaveBlock(block.data(), piece.data(), c.n, c.bits, c.channels), c.length) << c.n;
    EXPECT_EQ(block[c.n - 1], c.lastCopied) << c.n << " bits " << c.bits;
    if (c.n < 256) {
      EXPECT_EQ(block[255], c.pad) << c.n << " bits " << c.bits;
    }
  }
}

// A voiced sound: one sharp peak per pitch period on a quiet floor.
std::vector<uint8_t> Voiced(int n, int period) {
  std::vector<uint8_t> s(n, 128);
  // Sample 0 is a peak too, so peaks fall on exact multiples of period and their distances can be
  // checked after cutting.
  for (int i = 0; i < n; ++i) s[i] = static_cast<uint8_t>(i % period == 0 ? 250 : 140);
  return s;
}

TEST(CompressSpeech, ShortBlocksStayWhole) {
  auto s = Voiced(999, 100);
  auto before = s;
  // The result is the new sample count. Below the 1000-sample floor it equals the input, and the
  // buffer is not touched.
  EXPECT_EQ(CompressSpeech(s.data(), 999, 8, 11025), 999);
  EXPECT_EQ(s, before);
}

TEST(CompressSpeech, DropsEveryOtherPitchPeriod) {
  const int n = 20000, period = 100;
  auto s = Voiced(n, period);
  int m = CompressSpeech(s.data(), n, 8, 11025);
  // About half is kept, and what is kept is made of whole periods: peaks
  // stay one period apart, or side by side where two kept periods join.
  EXPECT_GT(m, n * 4 / 10);
  EXPECT_LT(m, n * 6 / 10);
  int previous = -1, odd = 0;
  // Only the first m samples are the result; what lies behind them in the buffer is left over from
  // the input.
  for (int i = 0; i < m; ++i) {
    if (s[i] != 250) continue;
    if (previous >= 0 && i - previous != period && i - previous != 1) ++odd;
    previous = i;
  }
  EXPECT_EQ(odd, 0);
}

TEST(CompressSpeech, SixteenBitSamplesBecomeEightBit) {
  std::vector<uint8_t> s(1600);
  for (int i = 0; i < 800; ++i) {
    int16_t v = static_cast<int16_t>(i % 2 ? -256 : 512);
    s[2 * i] = static_cast<uint8_t>(v & 0xFF);
    s[2 * i + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
  }
  // The length goes in as bytes and comes back as samples. 800 samples are under the floor, so
  // this shows the conversion alone, done in place: 512 is 0x0200, and its high byte 2 with the
  // top bit flipped is 130.
  EXPECT_EQ(CompressSpeech(s.data(), 1600, 16, 11025), 800);
  EXPECT_EQ(s[0], 130);  // high byte 2, top bit flipped
  EXPECT_EQ(s[1], 127);  // high byte 0xFF
}

TEST(CompressSpeech, HigherRatesUseTheWiderWindowsSafely) {
  // The first window at the higher rates reaches sample 1320; a block just
  // above the 1000-sample floor must not be read past its end.
  std::vector<uint8_t> s(1100, 128);
  EXPECT_EQ(CompressSpeech(s.data(), 1100, 8, 16537), 1100);
  // The period grows to 400 samples so that the wider windows have a pitch to find; 100 such
  // periods should again shrink to about half.
  auto v = Voiced(40000, 400);
  int m = CompressSpeech(v.data(), 40000, 8, 16537);
  EXPECT_GT(m, 40000 * 4 / 10);
  EXPECT_LT(m, 40000 * 6 / 10);
}

}  // namespace
