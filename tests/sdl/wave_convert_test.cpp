// SPDX-License-Identifier: GPL-3.0-or-later
#include <cmath>
#include "platform/sdl/sdl_audio.h"
#include "platform/wave_image.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::vector<uint8_t> Riff(std::vector<std::pair<std::string, std::vector<uint8_t>>> chunks) {
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (auto& [id, body] : chunks) {
    b.insert(b.end(), id.begin(), id.end());
    uint32_t n = static_cast<uint32_t>(body.size());
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(n >> (8 * i)));
    b.insert(b.end(), body.begin(), body.end());
    if (n & 1) b.push_back(0);
  }
  return b;
}

std::vector<uint8_t> Fmt(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t tag = 1) {
  std::vector<uint8_t> f(16);
  auto p16 = [&](int at, uint16_t v) { f[at] = uint8_t(v); f[at + 1] = uint8_t(v >> 8); };
  auto p32 = [&](int at, uint32_t v) { for (int i = 0; i < 4; ++i) f[at + i] = uint8_t(v >> (8 * i)); };
  p16(0, tag); p16(2, channels); p32(4, rate); p32(8, rate * channels * bits / 8);
  p16(12, 1); p16(14, bits);
  return f;
}

TEST(SdlWave, ParsesImagesAndRefusesBadOnes) {
  plat::WaveImage img;
  auto good = Riff({{"fmt ", Fmt(1, 11025, 8)}, {"LIST", {1, 2, 3}}, {"data", {1, 2, 3, 4}}});
  ASSERT_TRUE(plat::ParseWaveImage(good.data(), good.size(), img));
  EXPECT_EQ(img.format.samplesPerSec, 11025u);
  EXPECT_EQ(img.size, 4u);
  EXPECT_EQ(img.data[0], 1);

  // A data chunk that claims more than the image holds plays what is there.
  auto cut = good;
  cut.resize(cut.size() - 2);
  ASSERT_TRUE(plat::ParseWaveImage(cut.data(), cut.size(), img));
  EXPECT_EQ(img.size, 2u);

  const std::vector<std::vector<uint8_t>> bad = {
      Riff({{"data", {1, 2}}}),                                  // no format
      Riff({{"fmt ", Fmt(1, 11025, 8, 3)}, {"data", {1, 2}}}),   // not PCM
      Riff({{"fmt ", Fmt(3, 11025, 8)}, {"data", {1, 2}}}),      // three channels
      Riff({{"fmt ", Fmt(1, 11025, 24)}, {"data", {1, 2}}}),     // 24 bits
      Riff({{"fmt ", Fmt(1, 0, 8)}, {"data", {1, 2}}}),          // no rate
      Riff({{"fmt ", Fmt(1, 11025, 8)}}),                        // no data
      {'R', 'I', 'F'},
  };
  for (size_t i = 0; i < bad.size(); ++i)
    EXPECT_FALSE(plat::ParseWaveImage(bad[i].data(), bad[i].size(), img)) << "case " << i;
  EXPECT_FALSE(plat::ParseWaveImage(nullptr, 100, img));
}

TEST(SdlWave, ConvertsFormatsToTheDevice) {
  plat::WaveFormat f8;  // 8-bit mono 11025
  const uint8_t eight[] = {128, 192, 64, 255};
  auto a = sdlaudio::Convert(eight, sizeof eight, f8, 44100, sdlaudio::Upsample::Hold);
  ASSERT_EQ(a.size(), 16u);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[4], 16384);
  EXPECT_EQ(a[8], -16384);
  EXPECT_EQ(a[15], 32512);

  plat::WaveFormat st{1, 2, 44100, 176400, 4, 16};
  const uint8_t stereo[] = {0x00, 0x40, 0x00, 0x00, 0x00, 0xC0, 0x00, 0xC0, 0x01};  // odd tail dropped
  auto b = sdlaudio::Convert(stereo, sizeof stereo, st, 44100);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0], 8192);
  EXPECT_EQ(b[1], -16384);

  // Rates that do not divide the device rate go through the resampler and
  // keep their duration.
  plat::WaveFormat f16{1, 1, 16000, 32000, 2, 16};
  std::vector<uint8_t> second(32000, 0);
  auto c = sdlaudio::Convert(second.data(), second.size(), f16, 44100);
  EXPECT_NEAR(static_cast<double>(c.size()), 44100.0, 2.0);
  EXPECT_TRUE(sdlaudio::Convert(nullptr, 10, f16, 44100).empty());
}

// Energy of x at frequency hz (a single-bin Goertzel).
double Power(const std::vector<int16_t>& x, double hz, double rate) {
  const double k = 2 * std::cos(2 * M_PI * hz / rate);
  double s1 = 0, s2 = 0;
  for (int16_t v : x) {
    double s0 = v + k * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return s1 * s1 + s2 * s2 - k * s1 * s2;
}

TEST(SdlWave, SpeechIsUpsampledWithoutMirrorImages) {
  // A 3 kHz tone at 11025 Hz: repeating samples would put a copy of it at
  // 11025 - 3000 Hz; the resampler must leave that band nearly empty.
  plat::WaveFormat f8;
  std::vector<uint8_t> tone(11025);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<uint8_t>(128 + 90 * std::sin(2 * M_PI * 3000 * i / 11025.0));
  auto out = sdlaudio::Convert(tone.data(), tone.size(), f8, 44100);
  ASSERT_NEAR(static_cast<double>(out.size()), 44100.0, 4.0);
  std::vector<int16_t> mid(out.begin() + 4410, out.end() - 4410);
  double wanted = Power(mid, 3000, 44100), image = Power(mid, 8025, 44100);
  EXPECT_LT(image, wanted * 1e-4);
}

}  // namespace
