// SPDX-License-Identifier: GPL-3.0-or-later
// The square-wave tone image, the player hand-over, and the pause.
#include "console/tones.h"

#include "console_fixture.h"

namespace {

using Tones = ConsoleTest;

// Reads the wave image that StartTone builds byte by byte, then checks how tones are handed to the
// player and how Pause and the clock behave. ToneBufferData points at the current image and is
// null once StopTone has run. Time is the headless platform's own, so sleeps move it by exact
// amounts. The two readers here put header fields together from single bytes, low byte first,
// whatever the alignment or byte order of the machine.
uint32_t Le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

TEST_F(Tones, ThousandHertzImage) {
  StartTone(1000);
  const uint8_t* b = ToneBufferData();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 4), "RIFF");
  // A RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 is 36, plus the samples.
  EXPECT_EQ(Le32(b + 4), 10980u + 36);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 8), 8), "WAVEfmt ");
  EXPECT_EQ(Le32(b + 16), 16u);
  EXPECT_EQ(Le16(b + 20), 1);
  EXPECT_EQ(Le16(b + 22), 1);
  EXPECT_EQ(Le32(b + 24), 11025u);
  EXPECT_EQ(Le32(b + 28), 11025u);
  EXPECT_EQ(Le16(b + 32), 1);
  EXPECT_EQ(Le16(b + 34), 8);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b + 36), 4), "data");
  ASSERT_EQ(Le32(b + 40), 10980u);

  const uint8_t* s = b + 44;
  const int n = 10980;
  // The last sample is the middle level, so the loop below stops one short of it.
  EXPECT_EQ(s[n - 1], 128);
  int cycles = 0, sevens = 0;
  // There is no step here: the two inner loops move i over one cycle, and the check for 96 ensures
  // that they advance.
  for (int i = 0; i < n - 1;) {
    ASSERT_EQ(s[i], 96) << i;
    ++cycles;
    int lows = 0, highs = 0;
    while (i < n - 1 && s[i] == 96) ++lows, ++i;
    while (i < n - 1 && s[i] == 160) ++highs, ++i;
    ASSERT_EQ(lows, 5) << "cycle " << cycles;
    // The last cycle may be cut by the end of the image, so its high part is not judged.
    if (i < n - 1) {
      ASSERT_TRUE(highs == 6 || highs == 7) << "cycle " << cycles;
      sevens += highs == 7;
    }
  }
  // A cycle is 11.025 samples, so most take 5 + 6 = 11. 996 * 11 is 10956, which leaves 23 of the
  // 10979 samples for the long cycles.
  EXPECT_EQ(cycles, 996);
  // The remainder of 11025 / 1000 is spread as one long cycle in about 40.
  EXPECT_GE(sevens, 20);
  EXPECT_LE(sevens, 30);

  ASSERT_EQ(plat::headless::Tones().size(), 1u);
  EXPECT_EQ(plat::headless::Tones()[0].image.size(), 44u + 10980);
  EXPECT_TRUE(plat::headless::Tones()[0].playing);
  EXPECT_EQ(plat::headless::Tones()[0].hz, 1000);
  StopTone();
}

TEST_F(Tones, EveryPitchIsWholeCyclesOfTwoLevels) {
  for (unsigned f : {100u, 400u, 500u, 800u, 1600u, 3000u, 11025u}) {
    SCOPED_TRACE(f);
    StartTone(f);
    const uint8_t* b = ToneBufferData();
    ASSERT_NE(b, nullptr);
    const uint32_t n = Le32(b + 40);
    EXPECT_EQ(Le32(b + 4), n + 36);
    EXPECT_LE(n, 11025u - 44);
    // Under one second, but never short by more than a cycle and a bit.
    EXPECT_GT(n + 44 + 2 * (11025 / f) + 1, 11025u);
    EXPECT_EQ(b[44 + n - 1], 128);
    int cycles = 0;
    for (uint32_t i = 0; i + 1 < n; ++i) {
      // At 11025 Hz a cycle is a single sample and half of it rounds to 0, so the two levels are
      // not demanded there.
      ASSERT_TRUE(b[44 + i] == 96 || b[44 + i] == 160 || (11025 / f) / 2 == 0) << i;
      // A cycle is counted where the low level begins: at the first sample or right after a high
      // one.
      if (b[44 + i] == 96 && (i == 0 || b[44 + i - 1] == 160)) ++cycles;
    }
    if (f < 11025) {
      EXPECT_NEAR(static_cast<double>(n) / cycles, 11025.0 / f, 1.0);
    }
  }
  StopTone();
}

TEST_F(Tones, StartStop) {
  StopTone();  // no tone: nothing happens
  EXPECT_TRUE(plat::headless::Tones().empty());
  StartTone(500);
  StartTone(1000);
  const auto& tones = plat::headless::Tones();
  ASSERT_EQ(tones.size(), 2u);
  // The second StartTone ended the first tone without a StopTone between them.
  EXPECT_FALSE(tones[0].playing);
  EXPECT_TRUE(tones[1].playing);
  EXPECT_EQ(tones[1].hz, 1000);
  StopTone();
  EXPECT_EQ(ToneBufferData(), nullptr);
  EXPECT_FALSE(plat::headless::Tones()[1].playing);
}

TEST_F(Tones, PauseSleepsThenPumps) {
  EnsureConsoleWindow();
  uint64_t t0 = plat::headless::Now();
  Pause(0);
  EXPECT_EQ(plat::headless::Now(), t0);
  // The key arrives 10 ms into the 30 ms sleep, before anything pumps messages.
  Script("wait 10\n\"k\"\n");
  Pause(30);
  EXPECT_EQ(plat::headless::Now(), t0 + 30);
  // The key that came during the sleep was queued by the pump.
  EXPECT_EQ(QueuedKeyCount(), 1);
}

TEST_F(Tones, Clock) {
  plat::LocalTime start;
  start.year = 2024;
  start.month = 3;
  start.day = 9;
  start.weekday = 6;
  start.hour = 13;
  start.minute = 5;
  start.second = 7;
  start.milliseconds = 0;
  plat::headless::SetClockStart(start);
  // 7 s plus 1259 ms is 8.259 s; the hundredths are cut, not rounded, to 25.
  plat::Sleep(1259);
  int y, mo, d, wd, h, mi, s, hs;
  ReadClockDate(y, mo, d, wd);
  ReadClockTime(h, mi, s, hs);
  EXPECT_EQ(y, 2024);
  EXPECT_EQ(mo, 3);
  EXPECT_EQ(d, 9);
  EXPECT_EQ(wd, 6);
  EXPECT_EQ(h, 13);
  EXPECT_EQ(mi, 5);
  EXPECT_EQ(s, 8);
  EXPECT_EQ(hs, 25);
}

}  // namespace
