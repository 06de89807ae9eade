// SPDX-License-Identifier: GPL-3.0-or-later
// The pieces make-waves is built from: tables, wave parsing, trimming, the
// tones, and the tool's handling of bad input.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "espeak_run.h"
#include "wave8.h"
#include "wave_table.h"

namespace {

using namespace waves;

// Tests the wave-making code piece by piece and then the finished tool. Small tables and byte
// arrays made in memory go through the table reader, the wave parser, the trimmer, the resampler
// and the tone maker, and the results are compared with values worked out by hand. The espeak-ng
// tests start the real program, and the last test runs make-waves through the shell and looks at
// its exit codes and files. Bad input has to come back as an error result that the caller can
// report, and must not hide the good rows beside it.
TEST(WaveTable, ReadsRowsAndSettingsAndReportsBadLines) {
  TTableResult t;
  ParseWaveTable("# comment\r\n"
                 "\n"
                 "_97\tá\r\n"
                 "@pitch\t70\n"
                 "_65\t  á maiúsculo  \n"
                 "@speed\t200\n"
                 "KVNUM\tnum lóqui\n"
                 "no tab here\n"
                 "../escape\tx\n"
                 "_1\t\n"
                 "@pitch\t100\n"
                 "@volume\t3\n"
                 "_2\t\xC3\n"
                 "dtmf_#\ttone\n",
                 "t.tsv", t);
  // Of the 14 lines, two are skipped as comment and blank, two are good settings, four are rows
  // and six are errors.
  ASSERT_EQ(t.rows.size(), 4u);
  EXPECT_EQ(t.rows[0].name, "_97");
  EXPECT_EQ(t.rows[0].text, "á");
  EXPECT_EQ(t.rows[0].pitch, DefaultPitch);
  EXPECT_EQ(t.rows[1].text, "á maiúsculo");  // blanks round the text dropped
  EXPECT_EQ(t.rows[1].pitch, 70);
  // A setting holds only for the rows below it: @speed comes after this row, so the default still
  // applies.
  EXPECT_EQ(t.rows[1].speed, DefaultSpeed);
  EXPECT_EQ(t.rows[2].speed, 200);
  EXPECT_EQ(t.rows[2].pitch, 70);  // a rejected setting keeps the old one
  EXPECT_EQ(t.rows[3].name, "dtmf_#");
  EXPECT_EQ(t.rows[2].where, "t.tsv:7");
  ASSERT_EQ(t.errors.size(), 6u);
  EXPECT_EQ(t.errors[0].rfind("t.tsv:8:", 0), 0u);   // no tab
  EXPECT_EQ(t.errors[1].rfind("t.tsv:9:", 0), 0u);   // path in the name
  EXPECT_EQ(t.errors[2].rfind("t.tsv:10:", 0), 0u);  // no text
  EXPECT_EQ(t.errors[3].rfind("t.tsv:11:", 0), 0u);  // pitch out of range
  EXPECT_EQ(t.errors[4].rfind("t.tsv:12:", 0), 0u);  // unknown setting
  EXPECT_EQ(t.errors[5].rfind("t.tsv:13:", 0), 0u);  // broken UTF-8
}

TEST(WaveTable, MissingFileIsOneError) {
  TTableResult t;
  ReadWaveTable("/nonexistent/table.tsv", t);
  EXPECT_TRUE(t.rows.empty());
  // The missing file is reported through the same list as bad lines, so a caller has one place to
  // look.
  EXPECT_EQ(t.errors.size(), 1u);
}

TEST(WaveTable, NamesCannotLeaveTheDirectory) {
  // Any dot is refused, not just a leading one, so a name cannot bring its own extension.
  for (const char* bad : {"", "a/b", "a\\b", "..", ".hidden", "a b", "x.wav"}) EXPECT_FALSE(ValidWaveName(bad)) << bad;
  for (const char* good : {"_0", "_FON65", "dtmf_#", "KVTECLE", "_Setembr"}) EXPECT_TRUE(ValidWaveName(good)) << good;
}

// Builds a mono 16-bit wave at 22050 Hz: the bytes 0x22 0x56 are 0x5622, low byte first. The
// claimed data length is written as given and need not match the samples.
std::vector<uint8_t> StreamWave(const std::vector<int16_t>& samples, uint32_t claimed) {
  // As espeak-ng writes to a pipe: lengths unknown, so huge.
  std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0x7F, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                            16, 0, 0, 0, 1, 0, 1, 0, 0x22, 0x56, 0, 0, 0x44, 0xAC, 0, 0, 2, 0, 16, 0,
                            'd', 'a', 't', 'a'};
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(claimed >> (8 * i)));
  for (int16_t s : samples) {
    b.push_back(uint8_t(s));
    b.push_back(uint8_t(uint16_t(s) >> 8));
  }
  return b;
}

TEST(ParseWave, ReadsAStreamWhoseSizesRunPastTheEnd) {
  // The header claims 0x7FFFFFFF bytes but 8 follow, so the parser has to stop at the real end and
  // return four samples.
  TParseResult r = ParseWave(StreamWave({0, 16384, -32768, 100}, 0x7FFFFFFF));
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.pcm.rate, 22050);
  ASSERT_EQ(r.pcm.samples.size(), 4u);
  // Samples are scaled by 32768: 16384 becomes 0.5 and -32768 becomes -1.
  EXPECT_FLOAT_EQ(r.pcm.samples[1], 0.5f);
  EXPECT_FLOAT_EQ(r.pcm.samples[2], -1.0f);
}

TEST(ParseWave, RejectsWhatItCannotRead) {
  std::vector<uint8_t> stereo = StreamWave({1, 2}, 4);
  // Byte 22 is the low byte of the channel count; the rest of the wave stays valid, so the refusal
  // can only come from this.
  stereo[22] = 2;
  std::vector<uint8_t> noData = StreamWave({}, 0);
  // 36 bytes end just after the format block, before the data tag.
  noData.resize(36);
  std::vector<uint8_t> shortFmt = StreamWave({}, 0);
  // 24 bytes end inside the format block, leaving 8 of its 16 bytes out of reach along with the
  // sample rate.
  shortFmt.resize(24);
  const std::vector<std::vector<uint8_t>> bad = {
      {}, {'R', 'I', 'F', 'F'}, std::vector<uint8_t>(100, 'x'), stereo, noData, shortFmt};
  for (auto& b : bad) {
    TParseResult r = ParseWave(b);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.empty());
  }
}

TEST(WaveFile, HeaderRoundTrips) {
  std::vector<uint8_t> s = {128, 200, 50, 128};
  std::vector<uint8_t> b = WaveFileBytes(s);
  // The 44-byte header plus four samples.
  ASSERT_EQ(b.size(), 48u);
  TParseResult r = ParseWave(b);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.pcm.rate, WaveRate);
  ASSERT_EQ(r.pcm.samples.size(), 4u);
  TConvertResult back = ToWave8(r.pcm, 1.0f);
  ASSERT_TRUE(back.ok);
  // Equal to the last bit: the rate is already right and the gain is 1, so converting there and
  // back may not shift a value.
  EXPECT_EQ(back.samples, s);
}

TEST(Trim, CutsQuietEndsAndKeepsAMargin) {
  struct TCase {
    std::vector<uint8_t> in;
    int margin;
    std::vector<uint8_t> out;
  };
  // The threshold is 3 in each case. In the second, 200 and 60 are loud and a margin of 1 keeps
  // one quiet sample on either side.
  const TCase cases[] = {
      {{128, 129, 127, 128}, 2, {}},                              // all quiet
      {{128, 128, 128, 200, 60, 128, 128, 128}, 1, {128, 200, 60, 128}},
      {{128, 128, 200, 128, 128}, 5, {128, 128, 200, 128, 128}},  // margin wider than the silence
      {{200, 128, 128}, 0, {200}},
      {{130, 131, 128, 250}, 0, {250}},  // at the threshold still counts as quiet
  };
  for (auto& c : cases) EXPECT_EQ(TrimSilence(c.in, 3, c.margin), c.out);
}

TEST(Trim, FadeStartsAndEndsAtSilence) {
  std::vector<uint8_t> s(40, 228);
  FadeEdges(s, 10);
  EXPECT_EQ(s.front(), 128);
  EXPECT_EQ(s.back(), 128);
  // With 10 samples faded at each end of 40, those in the middle must keep their value.
  EXPECT_EQ(s[20], 228);
  std::vector<uint8_t> one = {228};
  FadeEdges(one, 10);  // shorter than the fade: left alone, no overrun
  EXPECT_EQ(one[0], 228);
}

TEST(Resample, HalvesTheRateAndKeepsATone) {
  TPcm pcm;
  pcm.rate = 22050;
  for (int i = 0; i < 22050; ++i) pcm.samples.push_back(0.5f * std::sin(2 * M_PI * 440 * i / 22050.0));
  TConvertResult r = ToWave8(pcm, 1.0f);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_NEAR(double(r.samples.size()), 11025.0, 20.0);
  int peak = 0;
  // The first and last thousand or so samples are left out, so that edge effects do not disturb
  // the peak.
  for (size_t i = 1000; i < 10000; ++i) peak = std::max(peak, std::abs(int(r.samples[i]) - 128));
  // An amplitude of 0.5 is half of the 128 steps on either side of silence.
  EXPECT_NEAR(peak, 64, 2);
  // A rate of zero allows no conversion ratio, so it has to come back as a failure.
  pcm.rate = 0;
  EXPECT_FALSE(ToWave8(pcm, 1.0f).ok);
}

TEST(Dtmf, KeysMapToTheStandardPairs) {
  int lo = 0, hi = 0;
  ASSERT_TRUE(DtmfFrequencies('*', lo, hi));
  EXPECT_EQ(lo, 941);
  EXPECT_EQ(hi, 1209);
  ASSERT_TRUE(DtmfFrequencies('#', lo, hi));
  EXPECT_EQ(hi, 1477);
  ASSERT_TRUE(DtmfFrequencies('5', lo, hi));
  EXPECT_EQ(lo, 770);
  EXPECT_EQ(hi, 1336);
  EXPECT_FALSE(DtmfFrequencies('x', lo, hi));
  // 100 ms at 11025 Hz is 1102.5 samples, cut down to a whole number.
  EXPECT_EQ(DtmfTone(697, 1209, 100).size(), 1102u);
}

TEST(Espeak, TextThatLooksLikeAnOptionIsSpoken) {
  TSynthResult r = RunEspeak({"espeak-ng", "pt-br", 50, 165}, "--help");
  ASSERT_TRUE(r.ok) << r.error;
  TParseResult p = ParseWave(r.wave);
  ASSERT_TRUE(p.ok) << p.error;
  // Parsing alone would accept a wave with hardly any sound; the length shows that something was
  // spoken.
  EXPECT_GT(p.pcm.samples.size(), 2000u);
}

TEST(Espeak, MissingProgramIsAnError) {
  TSynthResult r = RunEspeak({"/nonexistent/espeak-ng", "pt-br", 50, 165}, "olá");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());
}

TEST(MakeWaves, BadRowsFailTheRunButTheGoodOnesAreMade) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("make-waves-test-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    // The inner block closes the stream, so the table is on disk before the tool opens it.
    std::ofstream t(dir / "t.tsv");
    // The second line has no tab, and the third uses the name _97 again.
    t << "_97\tá\nbroken line\n_97\tá outra vez\n";
  }
  std::string cmd = "'" TECLORA_BUILD_DIR "/make-waves' --out '" + (dir / "out").string() + "' '" +
                    (dir / "t.tsv").string() + "' > /dev/null 2>&1";
  int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // Exit code 1 means some rows failed, yet the wave of the good row must still be there.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_TRUE(fs::exists(dir / "out" / "_97.wav"));
  // No temporary file may be left beside a finished wave.
  EXPECT_FALSE(fs::exists(dir / "out" / "_97.wav.tmp"));

  std::string none = "'" TECLORA_BUILD_DIR "/make-waves' > /dev/null 2>&1";
  status = std::system(none.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  // A call without arguments gives 2, which a build can tell apart from the 1 for bad rows.
  EXPECT_EQ(WEXITSTATUS(status), 2);
  fs::remove_all(dir);
}

}  // namespace
