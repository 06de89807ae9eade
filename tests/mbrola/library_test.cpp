// SPDX-License-Identifier: GPL-3.0-or-later
// The library on a synthetic voice whose pitch and timing are known exactly.
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "library_fixture.h"
#include "measure.h"

namespace {

constexpr int SamplesPerMs = 16;

TEST_F(SyntheticVoice, EachPhonemeGetsItsDuration) {
  const std::vector<std::vector<std::string>> cases = {
      {"a 100"},
      {"_ 50", "a 123", "s 77", "i 200 50 140", "_ 60"},
      {"a 0", "i 31", "m 1", "_ 10"},
      {"_ 12.5", "a 12.5", "_ 12.5"},  // fractions add up
  };
  for (const auto& lines : cases) {
    double ms = 0;
    for (const auto& l : lines) ms += std::atof(l.c_str() + l.find(' '));
    EXPECT_EQ(Speak(lines).size(), static_cast<size_t>(std::lround(ms * SamplesPerMs))) << lines[0];
    reset_MBR();
  }
}

TEST_F(SyntheticVoice, SilencesFallWhereTheLinesPutThem) {
  std::vector<short> w = Speak({"_ 100", "a 200", "_ 150", "i 100", "_ 50"});
  ASSERT_EQ(w.size(), 600u * SamplesPerMs);
  auto rms = [&](int fromMs, int toMs) { return measure::Rms(w, fromMs * SamplesPerMs, toMs * SamplesPerMs); };
  // The voice's silence is zeros: only the neighbours' fades reach in.
  EXPECT_LT(rms(0, 95), 1.0);
  EXPECT_LT(rms(310, 440), 1.0);
  EXPECT_LT(rms(555, 600), 1.0);
  EXPECT_GT(rms(120, 280), 500.0);
  EXPECT_GT(rms(460, 540), 500.0);
}

TEST_F(SyntheticVoice, PitchFollowsThePointsInterpolated) {
  // A rise inside one phoneme, and a step from one phoneme's point to the next.
  std::vector<short> w = Speak({"a 400 0 100 100 200", "i 300 50 120"});
  struct Probe {
    int ms;
    double hz;
  } probes[] = {{100, 125}, {200, 150}, {300, 175}, {475, 160}, {600, 120}, {650, 120}};
  for (auto p : probes) {
    measure::TPitch got = measure::PitchAt(w, p.ms * SamplesPerMs, 16000);
    EXPECT_NEAR(got.hz, p.hz, p.hz * 0.03) << "at " << p.ms << " ms";
  }
}

TEST_F(SyntheticVoice, WithoutPitchPointsTheVoiceKeepsItsOwnPitch) {
  std::vector<short> w = Speak({"a 300"});
  EXPECT_NEAR(measure::PitchAt(w, 150 * SamplesPerMs, 16000).hz, 125.0, 2.0);
}

TEST_F(SyntheticVoice, PiecesOfAnySizeGiveTheSameSamples) {
  std::vector<std::string> lines = {"_ 40", "a 150 50 110", "m 60", "i 120 20 150 90 130", "s 70", "_ 40"};
  std::vector<short> whole = Speak(lines);
  for (int piece : {1, 7, 333, 4096}) {
    reset_MBR();
    EXPECT_EQ(Speak(lines, piece), whole) << piece;
  }
}

TEST_F(SyntheticVoice, SamplesComeBeforeTheFlushOnlyWhenTheyAreKnown) {
  short buf[16000];
  write_MBR("a 200 50 100\r\n");
  // The next phoneme and the pitch after the last point are not known yet.
  EXPECT_EQ(read_MBR(buf, 16000), 0);
  EXPECT_EQ(lastError_MBR(), MBR_OK);
  write_MBR("i 200 50 100\r\n");
  int early = read_MBR(buf, 16000);
  EXPECT_GT(early, 0);
  EXPECT_LE(early, 200 * SamplesPerMs);
  std::vector<short> rest;
  flush_MBR();
  Drain(rest);
  EXPECT_EQ(early + static_cast<int>(rest.size()), 400 * SamplesPerMs);
}

TEST_F(SyntheticVoice, ResetDropsWhatIsPending) {
  short buf[16000];
  write_MBR("a 500 50 100\r\ni 500 50 100\r\n");
  ASSERT_GT(read_MBR(buf, 100), 0);
  reset_MBR();
  EXPECT_EQ(read_MBR(buf, 16000), 0);
  write_MBR("a 1");  // half a line, dropped by the reset
  reset_MBR();
  EXPECT_EQ(Speak({"i 100"}).size(), 100u * SamplesPerMs);
}

TEST_F(SyntheticVoice, LinesMayComeInPiecesCommentsAndSilenceNames) {
  std::vector<short> out;
  for (const char* piece : {"; a comment\r\n", "\r\n", "a 1", "00 50 ", "110\r\n# 50\ni 50 ; trailing\n"}) {
    EXPECT_GT(write_MBR(piece), 0) << piece;
    Drain(out);
  }
  flush_MBR();
  Drain(out);
  EXPECT_EQ(out.size(), 200u * SamplesPerMs);
  EXPECT_LT(measure::Rms(out, 110 * SamplesPerMs, 140 * SamplesPerMs), 1.0);  // "#" is silence
  // A lone "#" flushes: everything written comes out without flush_MBR.
  reset_MBR();
  out.clear();
  write_MBR("a 100 50 100\n#\n");
  Drain(out);
  EXPECT_EQ(out.size(), 100u * SamplesPerMs);
}

TEST_F(SyntheticVoice, MalformedLinesAndUnknownPhonemesAreErrors) {
  const std::pair<const char*, int> cases[] = {
      {"zz 100", MBR_ERR_UNKNOWN_PHONEME},   {"A 100", MBR_ERR_UNKNOWN_PHONEME},
      {"a", MBR_ERR_SYNTAX},                 {"a x", MBR_ERR_SYNTAX},
      {"a -5", MBR_ERR_SYNTAX},              {"a 1e3", MBR_ERR_SYNTAX},
      {"a nan", MBR_ERR_SYNTAX},             {"a 99999999", MBR_ERR_SYNTAX},
      {"a 100 50", MBR_ERR_SYNTAX},          {"a 100 150 100", MBR_ERR_SYNTAX},
      {"a 100 50 0", MBR_ERR_SYNTAX},        {"a 100 50 100000", MBR_ERR_SYNTAX},
      {"a 100 80 100 20 100", MBR_ERR_SYNTAX}, {"abcdefgh 100", MBR_ERR_SYNTAX},
  };
  for (auto [line, code] : cases) {
    reset_MBR();
    EXPECT_LT(write_MBR((std::string(line) + "\r\n").c_str()), 0) << line;
    EXPECT_EQ(lastError_MBR(), code) << line;
    char text[64];
    EXPECT_EQ(lastErrorStr_MBR(text, sizeof text), code);
    EXPECT_GT(std::strlen(text), 5u) << line;
    // Nothing of the bad line was queued; the library goes on.
    EXPECT_EQ(Speak({"a 50"}).size(), 50u * SamplesPerMs) << line;
    EXPECT_EQ(lastError_MBR(), MBR_OK);
  }
  // An endless line is cut off, not kept.
  reset_MBR();
  EXPECT_LT(write_MBR(std::string(5000, '1').c_str()), 0);
  EXPECT_EQ(lastError_MBR(), MBR_ERR_SYNTAX);
  EXPECT_EQ(Speak({"a 20"}).size(), 20u * SamplesPerMs);
  // Null pointers are errors too.
  EXPECT_LT(write_MBR(nullptr), 0);
  EXPECT_LT(read_MBR(nullptr, 10), 0);
  EXPECT_EQ(lastError_MBR(), MBR_ERR_ARGUMENT);
}

TEST(MissingDiphone, IsAnErrorUnlessNoErrorIsSet) {
  ASSERT_EQ(init_MBR(WriteSyntheticVoice("no-a-i", {{"a", "i"}}).c_str()), 0);
  EXPECT_EQ(getNoError_MBR(), 0);
  write_MBR("a 100\r\n");
  EXPECT_LT(write_MBR("i 100\r\n"), 0);
  EXPECT_EQ(lastError_MBR(), MBR_ERR_MISSING_DIPHONE);
  EXPECT_NE(LastErrorText().find("a-i"), std::string::npos);
  reset_MBR();
  setNoError_MBR(1);
  EXPECT_EQ(getNoError_MBR(), 1);
  std::vector<short> w = Speak({"a 100 50 100", "i 100 50 100"});
  EXPECT_EQ(lastError_MBR(), MBR_OK);
  EXPECT_EQ(w.size(), 200u * SamplesPerMs);
  // Unknown phonemes stay errors.
  EXPECT_LT(write_MBR("q 10\n"), 0);
  EXPECT_EQ(lastError_MBR(), MBR_ERR_UNKNOWN_PHONEME);
  close_MBR();
}

TEST(NoDatabase, CallsFailAndOpeningBadFilesFails) {
  close_MBR();
  short buf[10];
  EXPECT_LT(write_MBR("a 100\n"), 0);
  EXPECT_EQ(lastError_MBR(), MBR_ERR_NO_DATABASE);
  EXPECT_LT(flush_MBR(), 0);
  EXPECT_LT(read_MBR(buf, 10), 0);
  EXPECT_EQ(getDatabaseInfo_MBR(nullptr, 0, 0), -1);

  std::string dir = MbrolaTestDir();
  std::string good = WriteSyntheticVoice("good");
  std::string bytes;
  {
    std::ifstream in(good, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  auto write = [&](const std::string& name, const std::string& b) {
    std::ofstream(dir + "/" + name, std::ios::binary) << b;
    return dir + "/" + name;
  };
  const std::string paths[] = {
      dir + "/absent",
      dir,  // a folder
      write("empty", ""),
      write("truncated", bytes.substr(0, bytes.size() - 1)),
      write("longer", bytes + "x"),
      write("text", "a b c\n"),
  };
  for (const auto& p : paths) {
    EXPECT_LT(init_MBR(p.c_str()), 0) << p;
    EXPECT_EQ(lastError_MBR(), MBR_ERR_DATABASE) << p;
    EXPECT_FALSE(LastErrorText().empty());
    EXPECT_LT(write_MBR("a 100\n"), 0);
  }
  EXPECT_LT(init_MBR(nullptr), 0);
}

TEST_F(SyntheticVoice, VolumeRateAndFormats) {
  std::vector<short> full = Speak({"a 200 50 100"});
  reset_MBR();
  setVolumeRatio_MBR(0.5f);
  EXPECT_FLOAT_EQ(getVolumeRatio_MBR(), 0.5f);
  std::vector<short> half = Speak({"a 200 50 100"});
  ASSERT_EQ(half.size(), full.size());
  EXPECT_NEAR(measure::Rms(half, 0, half.size()), measure::Rms(full, 0, full.size()) / 2, 2.0);
  setVolumeRatio_MBR(-1);
  EXPECT_EQ(lastError_MBR(), MBR_ERR_ARGUMENT);
  EXPECT_FLOAT_EQ(getVolumeRatio_MBR(), 0.5f);

  EXPECT_EQ(getFreq_MBR(), 16000);
  setFreq_MBR(8000);
  EXPECT_EQ(getFreq_MBR(), 8000);
  reset_MBR();
  std::vector<short> low = Speak({"a 200 50 100"});
  EXPECT_NEAR(static_cast<double>(low.size()), 200.0 * 8, 2.0);
  EXPECT_NEAR(measure::PitchAt(low, 100 * 8, 8000).hz, 100.0, 3.0);
  setFreq_MBR(100);
  EXPECT_EQ(getFreq_MBR(), 8000);
  setFreq_MBR(16000);

  reset_MBR();
  write_MBR("a 100 50 100\n");
  flush_MBR();
  unsigned char bytes[4000];
  int total = 0;
  for (int n; (n = readtype_MBR(bytes, 700, MBR_LIN8)) > 0;) total += n;
  EXPECT_EQ(total, 1600);
  EXPECT_LT(readtype_MBR(bytes, 10, 9), 0);
}

TEST_F(SyntheticVoice, InformationAndVersion) {
  char buf[512];
  getVersion_MBR(buf, sizeof buf);
  EXPECT_NE(std::string(buf).find("kvmbrola"), std::string::npos);
  EXPECT_GT(getDatabaseInfo_MBR(buf, sizeof buf, 0), 0);
  EXPECT_EQ(std::string(buf), "synthetic test voice");
  EXPECT_GT(getDatabaseInfo_MBR(buf, sizeof buf, 1), 0);
  EXPECT_EQ(std::string(buf), "_ a i m s");
  int whole = getDatabaseInfo_MBR(buf, 8, 2);
  EXPECT_EQ(whole, 25 * 4);  // 25 pairs of 3 characters and a line end, cut to 7
  EXPECT_EQ(std::strlen(buf), 7u);
  EXPECT_EQ(getDatabaseInfo_MBR(buf, sizeof buf, 3), -1);
}

TEST(Renaming, GivesPhonemesOtherNames) {
  std::string path = WriteSyntheticVoice("renamed");
  ASSERT_EQ(init_rename_MBR(path.c_str(), "a A", "i ii"), 0) << LastErrorText();
  EXPECT_EQ(Speak({"A 100", "ii 50", "i 50"}).size(), 200u * SamplesPerMs);
  EXPECT_LT(write_MBR("a 10\n"), 0);
  EXPECT_LT(init_rename_MBR(path.c_str(), "a", nullptr), 0);
  EXPECT_LT(init_rename_MBR(path.c_str(), "q Q", nullptr), 0);
  close_MBR();
}

struct TParserInput {
  std::vector<MBR_Phone*> phones;
  size_t next = 0;
};

MBR_Phone* NextPhone(void* user) {
  auto* in = static_cast<TParserInput*>(user);
  return in->next < in->phones.size() ? in->phones[in->next++] : nullptr;
}

TEST_F(SyntheticVoice, AParserOfOurOwnGivesTheSameSound) {
  std::vector<short> lines = Speak({"a 150 50 110", "i 120 20 150 90 130"});
  reset_MBR();
  TParserInput in;
  in.phones.push_back(init_Phone("a", 150));
  appendf0_Phone(in.phones.back(), 10, 300);
  reset_Phone(in.phones.back());  // forgets the point
  appendf0_Phone(in.phones.back(), 50, 110);
  in.phones.push_back(init_Phone("i", 120));
  appendf0_Phone(in.phones.back(), 20, 150);
  appendf0_Phone(in.phones.back(), 90, 130);
  setParser_MBR(NextPhone, &in);
  flush_MBR();
  std::vector<short> parsed;
  Drain(parsed);
  setParser_MBR(nullptr, nullptr);
  EXPECT_EQ(parsed, lines);
  // A phoneme the voice lacks from the parser is an error like a line's.
  MBR_Phone* bad = init_Phone("zz", 10);
  TParserInput in2{{bad}};
  setParser_MBR(NextPhone, &in2);
  EXPECT_LT(flush_MBR(), 0);
  EXPECT_EQ(lastError_MBR(), MBR_ERR_UNKNOWN_PHONEME);
  setParser_MBR(nullptr, nullptr);
  EXPECT_EQ(init_Phone(nullptr, 10), nullptr);
}

}  // namespace

namespace {

// Peak of each output period around a join, for a voice whose two diphones
// holding the same phoneme differ in level.
TEST(Joins, ALevelStepBetweenDiphonesIsFadedOver) {
  mbr::TVoice v = synthetic::Build();
  const mbr::TDiphoneRecord* d = mbr::FindDiphone(v, 1, 2);  // a-i
  ASSERT_NE(d, nullptr);
  for (uint32_t k = 0; k < d->length; ++k) v.samples[d->firstSample + k] /= 2;
  std::string path = MbrolaTestDir() + "/step";
  ASSERT_TRUE(mbr::WriteVoiceFile(path, v));
  ASSERT_EQ(init_MBR(path.c_str()), 0);
  // "a" is (_ a)'s second half at full level, then (a i)'s first half at half.
  std::vector<short> w = Speak({"_ 50", "a 300 50 125", "i 100 50 125"});
  close_MBR();
  std::vector<double> peaks;
  for (long at = 60 * 16; at + synthetic::Period <= 340 * 16; at += synthetic::Period) {
    double p = 0;
    for (long k = at; k < at + synthetic::Period; ++k) p = std::max(p, std::fabs(double(w[static_cast<size_t>(k)])));
    peaks.push_back(p);
  }
  ASSERT_GT(peaks.size(), 20u);
  EXPECT_NEAR(peaks.back() / peaks.front(), 0.5, 0.1);
  for (size_t k = 1; k < peaks.size(); ++k) {
    EXPECT_LE(peaks[k], peaks[k - 1] * 1.05) << "period " << k;  // no bump at the join
    EXPECT_GT(peaks[k], peaks[k - 1] * 0.8) << "period " << k;   // and no step
  }
}

}  // namespace

namespace {

// One diphone's periods lie half a period away from the other's: the grains
// are laid at the output marks by their own pitch marks, so the periods go
// on evenly across the join instead of jumping.
TEST(Joins, PeriodsStayInPhaseAcrossTheJoin) {
  std::string path = MbrolaTestDir() + "/shifted";
  ASSERT_TRUE(mbr::WriteVoiceFile(path, synthetic::Build({}, {"a", "i"}, synthetic::Period / 2)));
  ASSERT_EQ(init_MBR(path.c_str()), 0);
  std::vector<short> w = Speak({"_ 50", "a 300 50 125", "i 100 50 125"});
  close_MBR();
  // Where each period's pulse falls: one per period, a period apart.
  std::vector<long> pulses;
  for (long at = 70 * 16; at + synthetic::Period <= 330 * 16;) {
    long best = at;
    for (long k = at; k < at + synthetic::Period; ++k)
      if (w[static_cast<size_t>(k)] > w[static_cast<size_t>(best)]) best = k;
    pulses.push_back(best);
    at = best + synthetic::Period / 2;
  }
  ASSERT_GT(pulses.size(), 20u);
  for (size_t k = 1; k < pulses.size(); ++k)
    EXPECT_NEAR(pulses[k] - pulses[k - 1], synthetic::Period, 3) << "pulse " << k << " at " << pulses[k] / 16 << " ms";
  EXPECT_GT(measure::PitchAt(w, 200 * 16, 16000).clarity, 0.95);  // the centre of a, where they meet
}

}  // namespace
