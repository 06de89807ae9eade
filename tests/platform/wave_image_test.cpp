// SPDX-License-Identifier: GPL-3.0-or-later
// The one RIFF/WAVE parser and header writer: each case a few bytes.
#include "platform/text_bytes.h"
#include "platform/wave_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the n low bytes of v, lowest first, and drops the rest: Le(11025, 4) is 11 2B 00 00 in
// hexadecimal, as 11025 is 0x2B11.
Bytes Le(uint32_t v, int n) {
  Bytes b;
  for (int i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return b;
}

// The left operand is a copy that gets appended to, so shared pieces such as kFmt8 stay unchanged
// and can be used in many images.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Copies exactly four characters without the terminator, so the id needs at least four; "fmt " has
// its blank for that reason.
Bytes Id(const char* id) { return Bytes(id, id + 4); }

// A chunk whose size field says `claimed` and whose body is `body`.
Bytes Chunk(const char* id, const Bytes& body, uint32_t claimed) { return Id(id) + Le(claimed, 4) + body; }
// The size field tells the truth here. No padding byte is added after an odd body, so a case that
// puts a chunk behind one has to add the zero itself.
Bytes Chunk(const char* id, const Bytes& body) { return Chunk(id, body, static_cast<uint32_t>(body.size())); }

// The 16 bytes of a plain format chunk. The bytes per second follow from the arguments, 22050 * 2
// * 16 / 8 = 88200 for 16-bit stereo, but the block alignment is 1 whatever the format, so a
// correct frame size cannot come from that field.
Bytes Fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
  return Le(tag, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * channels * bits / 8, 4) + Le(1, 2) + Le(bits, 2);
}

// The RIFF size field is left at 0, and images built so are still expected to parse: the length
// passed to the parser is what bounds them.
Bytes Riff(const Bytes& chunks, const char* form = "WAVE") { return Id("RIFF") + Le(0, 4) + Id(form) + chunks; }

const Bytes kFmt8 = Chunk("fmt ", Fmt(1, 1, 11025, 8));
// Five bytes, an odd count, so that a frame of more than one byte does not divide it evenly.
const Bytes kSamples = {1, 2, 3, 4, 5};

struct Case {
  const char* what;
  Bytes image;
  bool ok;
  plat::WaveFault fault;
  // "bytes" is the data present in the image and "size" what is left in whole frames. Refused
  // cases keep these defaults, which are not compared.
  size_t dataOffset = 0, bytes = 0, size = 0;
  // In turn: the data chunk claimed more than the image holds, the format chunk came first, and
  // the form type is WAVE.
  bool clamped = false, formatFirst = false, waveForm = false;
};

TEST(WaveImage, ParserCases) {
  using F = plat::WaveFault;
  // The usual data offset is 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk
  // header, 44 in all. A LIST chunk of 3 bytes adds 8 + 3 + 1 of padding and makes it 56. The
  // claimed size 0xFFFFFFF0 would wrap in 32 bits: 44 plus it gives 28, back inside the image.
  // Rates are accepted from 1000 to 192000, both ends included.
  const Case cases[] = {
      {"plain", Riff(kFmt8 + Chunk("data", kSamples)), true, F::None, 44, 5, 5, false, true, true},
      {"ids in any case", Id("riff") + Le(0, 4) + Id("wave") + Chunk("FMT ", Fmt(1, 1, 11025, 8)) +
                              Chunk("Data", kSamples),
       true, F::None, 44, 5, 5, false, true, true},
      {"an odd chunk before the data is padded", Riff(kFmt8 + Chunk("LIST", {7, 7, 7}) + Bytes{0} + Chunk("data", kSamples)),
       true, F::None, 56, 5, 5, false, true, true},
      {"fmt after another chunk", Riff(Chunk("fact", {0, 0, 0, 0}) + kFmt8 + Chunk("data", kSamples)), true,
       F::None, 56, 5, 5, false, false, true},
      {"data claiming more than the image", Riff(kFmt8 + Chunk("data", kSamples, 5000)), true, F::None, 44, 5, 5,
       true, true, true},
      {"16-bit stereo keeps whole frames", Riff(Chunk("fmt ", Fmt(1, 2, 22050, 16)) + Chunk("data", kSamples)),
       true, F::None, 44, 5, 4, false, true, true},
      {"another form type", Riff(kFmt8 + Chunk("data", kSamples), "AVI "), true, F::None, 44, 5, 5, false, true,
       false},
      {"empty", {}, false, F::NotRiff},
      {"cut inside the RIFF header", Bytes{'R', 'I', 'F', 'F', 0, 0}, false, F::NotRiff},
      {"not RIFF", Id("RIFX") + Le(0, 4) + Id("WAVE") + kFmt8 + Chunk("data", kSamples), false, F::NotRiff},
      {"no chunks", Riff({}), false, F::NoData},
      {"no fmt", Riff(Chunk("data", kSamples)), false, F::DataBeforeFormat},
      {"fmt too short", Riff(Chunk("fmt ", Bytes(8, 1)) + Chunk("data", kSamples)), false, F::ShortFormat},
      {"fmt cut by the end", Riff(Chunk("fmt ", Bytes(10, 1), 16)), false, F::ShortFormat},
      {"no data", Riff(kFmt8 + Chunk("LIST", {1, 2})), false, F::NoData},
      {"a chunk running past the end hides the data", Riff(kFmt8 + Chunk("LIST", {1, 2}, 0xFFFFFFF0) +
                                                               Chunk("data", kSamples)),
       false, F::NoData},
      {"a header cut before the data's size", Riff(kFmt8) + Id("data") + Bytes{5, 0}, false, F::NoData},
      {"not PCM", Riff(Chunk("fmt ", Fmt(3, 1, 11025, 8)) + Chunk("data", kSamples)), false, F::Unplayable},
      {"0 channels", Riff(Chunk("fmt ", Fmt(1, 0, 11025, 8)) + Chunk("data", kSamples)), false, F::Unplayable},
      {"3 channels", Riff(Chunk("fmt ", Fmt(1, 3, 11025, 8)) + Chunk("data", kSamples)), false, F::Unplayable},
      {"24 bits", Riff(Chunk("fmt ", Fmt(1, 1, 11025, 24)) + Chunk("data", kSamples)), false, F::Unplayable},
      {"1 Hz", Riff(Chunk("fmt ", Fmt(1, 1, 1, 8)) + Chunk("data", kSamples)), false, F::Unplayable},
      {"999 Hz", Riff(Chunk("fmt ", Fmt(1, 1, 999, 8)) + Chunk("data", kSamples)), false, F::Unplayable},
      {"1000 Hz", Riff(Chunk("fmt ", Fmt(1, 1, 1000, 8)) + Chunk("data", kSamples)), true, F::None, 44, 5, 5,
       false, true, true},
      {"192000 Hz", Riff(Chunk("fmt ", Fmt(1, 1, 192000, 8)) + Chunk("data", kSamples)), true, F::None, 44, 5, 5,
       false, true, true},
      {"192001 Hz", Riff(Chunk("fmt ", Fmt(1, 1, 192001, 8)) + Chunk("data", kSamples)), false, F::Unplayable},
  };
  for (const Case& c : cases) {
    plat::WaveImage w;
    const bool ok = plat::ParseWaveImage(c.image.data(), c.image.size(), w);
    EXPECT_EQ(ok, c.ok) << c.what;
    EXPECT_EQ(w.fault, c.fault) << c.what << ": " << plat::WaveFaultText(w.fault);
    // The other fields are compared only where success was expected and came, so a wrong verdict
    // is reported once and not again for each field.
    if (!ok || !c.ok) continue;
    EXPECT_EQ(w.dataOffset, c.dataOffset) << c.what;
    // The result points into the caller's image and is no copy, so the image has to outlive it.
    EXPECT_EQ(w.data, c.image.data() + c.dataOffset) << c.what;
    EXPECT_EQ(w.bytes, c.bytes) << c.what;
    EXPECT_EQ(w.size, c.size) << c.what;
    EXPECT_EQ(w.clamped, c.clamped) << c.what;
    EXPECT_EQ(w.formatFirst, c.formatFirst) << c.what;
    EXPECT_EQ(w.waveForm, c.waveForm) << c.what;
  }
  plat::WaveImage w;
  // A null image is refused even when the length given with it is not zero.
  EXPECT_FALSE(plat::ParseWaveImage(nullptr, 100, w));
}

TEST(WaveImage, WhatTheWriterWritesIsReadBack) {
  struct Format {
    uint32_t rate;
    int bits, channels;
  };
  for (const Format f : {Format{11025, 8, 1}, Format{16000, 16, 1}, Format{44100, 16, 2}, Format{22050, 8, 2}}) {
    // The filler 0x55 is there so that a header byte the writer leaves unset holds rubbish, not a
    // zero that might pass as correct.
    Bytes image(plat::kWaveHeaderSize + 8, 0x55);
    plat::WriteWaveHeader(image.data(), plat::PcmWaveFormat(f.rate, f.bits, f.channels), 8);
    plat::WaveImage w;
    ASSERT_TRUE(plat::ParseWaveImage(image.data(), image.size(), w)) << f.rate;
    EXPECT_EQ(w.format.samplesPerSec, f.rate);
    EXPECT_EQ(w.format.bitsPerSample, f.bits);
    EXPECT_EQ(w.format.channels, f.channels);
    // One frame in bytes: 2 channels of 16 bits make 4.
    EXPECT_EQ(w.format.blockAlign, f.channels * f.bits / 8);
    EXPECT_EQ(w.format.avgBytesPerSec, f.rate * f.channels * f.bits / 8);
    EXPECT_EQ(w.dataOffset, plat::kWaveHeaderSize);
    EXPECT_EQ(w.bytes, 8u);
    EXPECT_FALSE(w.clamped);
    EXPECT_TRUE(w.formatFirst && w.waveForm);
    // The RIFF size leaves out its own first eight bytes, so it is the 44 byte header less 8, plus
    // the data: 36 + 8 = 44.
    EXPECT_EQ(plat::Le32(image.data() + 4), 44u);  // the data size + 36
  }
}

TEST(WaveImage, TheWriterKeepsTheFormatFieldsAsGiven) {
  // A header that says block alignment 1 for 16-bit sound is written so.
  plat::WaveFormat f = plat::PcmWaveFormat(16000, 16, 1);
  f.blockAlign = 1;
  uint8_t h[plat::kWaveHeaderSize];
  plat::WriteWaveHeader(h, f, 100);
  // The header is binary with zero bytes in it, so the string is built with an explicit length.
  const std::string text(reinterpret_cast<const char*>(h), sizeof h);
  EXPECT_EQ(text.substr(0, 4), "RIFF");
  EXPECT_EQ(text.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(text.substr(36, 4), "data");
  EXPECT_EQ(plat::Le32(h + 16), 16u);
  EXPECT_EQ(plat::Le16(h + 20), 1);
  // The rate in bytes, 16000 * 1 * 16 / 8, is written as the format gives it and is not worked out
  // again from the changed block alignment.
  EXPECT_EQ(plat::Le32(h + 28), 32000u);
  EXPECT_EQ(plat::Le16(h + 32), 1);
  EXPECT_EQ(plat::Le16(h + 34), 16);
  EXPECT_EQ(plat::Le32(h + 40), 100u);
}

}  // namespace
