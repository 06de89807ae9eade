// SPDX-License-Identifier: GPL-3.0-or-later
// The database format's checks, and the database the build generates.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "library_fixture.h"
#include "measure.h"
#include "mbrola/voice_db.h"

namespace {

// Checks the voice database at three levels: its byte form, the contents of the generated voice,
// and the sound made from it. The format tests turn small synthetic voices into bytes and read
// them back, whole or damaged. The BuiltVoice tests share one parsed copy of the generated file
// and compare it with the engine's data files. The synthesis tests open the same file through the
// C calls instead, and reset the library between utterances.
std::string BuiltVoiceDir() { return std::string(TECLORA_BUILD_DIR) + "/drive_c/kvsys/lirafontts"; }

TEST(VoiceFormat, ReadsBackWhatWasWritten) {
  mbr::TVoice v = synthetic::Build({{"a", "i"}});
  mbr::TVoice back;
  std::string error;
  ASSERT_TRUE(mbr::ReadVoiceBytes(mbr::VoiceBytes(v), back, error)) << error;
  EXPECT_EQ(back.phonemes, v.phonemes);
  EXPECT_EQ(back.samples, v.samples);
  EXPECT_EQ(back.marks, v.marks);
  EXPECT_EQ(back.info, v.info);
  EXPECT_EQ(mbr::FindDiphone(back, 1, 2), nullptr);  // a-i left out
  ASSERT_NE(mbr::FindDiphone(back, 2, 1), nullptr);
  // Diphone 0 is "_-_", not "i-a", but Build gives every diphone the same boundary, 320 + 960 =
  // 1280, so either can stand for the other.
  EXPECT_EQ(mbr::FindDiphone(back, 2, 1)->boundary, v.diphones[0].boundary);
  // Number 9 lies beyond the five phonemes and must give null, like a pair that is missing.
  EXPECT_EQ(mbr::FindDiphone(back, 9, 1), nullptr);
}

TEST(VoiceFormat, RefusesDamageWithAReason) {
  using Damage = std::function<void(mbr::TVoice&)>;
  // Each text must appear in the error that its damage causes. Build lays the pairs out in rows of
  // five, so diphones 3 and 4 are "_-m" and "_-s"; copying one over the other keeps the count but
  // repeats a pair. A mark equal to the length is the first position outside, since positions
  // start at 0.
  const std::pair<const char*, Damage> cases[] = {
      {"cut points out of order", [](mbr::TVoice& v) { v.diphones[3].boundary = v.diphones[3].centreRight + 1; }},
      {"samples out of range", [](mbr::TVoice& v) { v.diphones[3].length = 1u << 30; }},
      {"marks out of range", [](mbr::TVoice& v) { v.diphones[3].markCount = 1u << 30; }},
      {"outside it", [](mbr::TVoice& v) { v.marks[v.diphones[3].firstMark] = v.diphones[3].length; }},
      {"out of order", [](mbr::TVoice& v) { std::swap(v.marks[0], v.marks[1]); }},
      {"twice", [](mbr::TVoice& v) { v.diphones[4] = v.diphones[3]; }},
      {"names no phoneme", [](mbr::TVoice& v) { v.diphones[4].left = 200; }},
      {"phoneme a twice", [](mbr::TVoice& v) { v.phonemes[2] = "a"; }},
      {"malformed", [](mbr::TVoice& v) { v.phonemes[2] = "a b"; }},
      {"sample rate", [](mbr::TVoice& v) { v.sampleRate = 100; }},
      {"no samples", [](mbr::TVoice& v) { v.diphones[3].length = 0; }},
  };
  for (const auto& [why, damage] : cases) {
    // A new voice for each case, so that damage does not add up and hide which check refused it.
    mbr::TVoice v = synthetic::Build();
    damage(v);
    mbr::TVoice back;
    std::string error;
    EXPECT_FALSE(mbr::ReadVoiceBytes(mbr::VoiceBytes(v), back, error)) << why;
    EXPECT_NE(error.find(why), std::string::npos) << why << ": " << error;
  }
  // A TVoice keeps its diphones in a vector and has no separate count to falsify, so these cases
  // change the bytes themselves.
  std::string bytes = mbr::VoiceBytes(synthetic::Build()), error;
  mbr::TVoice back;
  bytes[10] = 1;  // a sample rate above 65536
  EXPECT_FALSE(mbr::ReadVoiceBytes(bytes, back, error));
  bytes = mbr::VoiceBytes(synthetic::Build());
  bytes[20] = static_cast<char>(0xFF);  // a diphone count the file cannot hold
  EXPECT_FALSE(mbr::ReadVoiceBytes(bytes, back, error));
  EXPECT_FALSE(mbr::ReadVoiceBytes("KVDIPH01", back, error));
}

// ------------------------------------------------------------ the generated voice

class BuiltVoice : public ::testing::Test {
 protected:
  // Runs once for the whole suite. The outcome is stored rather than asserted here, so that SetUp
  // can fail each test with the reason.
  static void SetUpTestSuite() {
    std::string error;
    ok_ = mbr::ReadVoiceFile(BuiltVoiceDir() + "/br4", voice_, error);
    error_ = error;
  }
  void SetUp() override { ASSERT_TRUE(ok_) << error_; }
  // Shared by the suite's tests, which must only read it: a change would carry over into the next
  // test.
  static mbr::TVoice voice_;
  static bool ok_;
  static std::string error_;
};
mbr::TVoice BuiltVoice::voice_;
bool BuiltVoice::ok_ = false;
std::string BuiltVoice::error_;

TEST_F(BuiltVoice, HoldsEveryPairOfTheEnginePhonemesAndTheListSaysSo) {
  // The engine's phonemes: every name its durations give.
  std::ifstream pro(std::string(TECLORA_SOURCE_DIR) + "/data/tts/portug.pro");
  std::string line;
  std::vector<std::string> names = {"_"};
  bool inDurations = false;
  while (std::getline(pro, line)) {
    // Each line starting with "[" opens or ends the durations section. "_" is skipped because the
    // list already starts with it.
    if (!line.empty() && line[0] == '[') inDurations = line.rfind("[DURA", 0) == 0;
    else if (inDurations && line.find('=') != std::string::npos && line[0] != ';' && line[0] != '_')
      names.push_back(line.substr(0, line.find('=')));
  }
  // If the file were absent or its section not found, only "_" would be left and the loops below
  // would check almost nothing.
  ASSERT_GT(names.size(), 40u);
  // Every phoneme before a vowel and after one; a few pairs espeak-ng cannot
  // say (coda l before a consonant, which the rules turn into w) may be missing.
  const std::set<std::string> vowels = {"a", "E", "e", "i", "O", "o", "u", "@", "I", "U", "an", "en", "in", "on", "un"};
  size_t missing = 0;
  for (const auto& x : names)
    for (const auto& y : names) {
      int a = mbr::PhonemeNumber(voice_, x), b = mbr::PhonemeNumber(voice_, y);
      ASSERT_GE(a, 0) << x;
      if (mbr::FindDiphone(voice_, a, b)) continue;
      ++missing;
      EXPECT_FALSE(vowels.count(x) || vowels.count(y)) << x << "-" << y;
    }
  // At most about 2% may be missing: with 41 names, 1681 / 50 gives 33, so 32 missing pairs pass
  // and 33 do not.
  EXPECT_LT(missing, names.size() * names.size() / 50);
  // portug.dfn lists exactly the database's pairs.
  std::ifstream dfn(BuiltVoiceDir() + "/portug.dfn");
  std::set<std::pair<std::string, std::string>> listed;
  while (std::getline(dfn, line)) {
    if (line.empty() || line[0] == ';') continue;
    std::istringstream f(line);
    std::string a, b;
    ASSERT_TRUE(f >> a >> b) << line;
    listed.insert({a, b});
  }
  // Equal sizes here and every diphone found in the list below together make the two sets the
  // same, with no extra entry on either side.
  EXPECT_EQ(listed.size(), voice_.diphones.size());
  for (const auto& d : voice_.diphones)
    EXPECT_TRUE(listed.count({voice_.phonemes[d.left], voice_.phonemes[d.right]}));
}

TEST_F(BuiltVoice, CutsAndPitchMarksLieInsideEachDiphone) {
  // pitchHz100 is in hundredths of a hertz: 11800 at 16000 samples a second gives a period of
  // about 135.6 samples.
  double period = 100.0 * voice_.sampleRate / voice_.pitchHz100;
  EXPECT_NEAR(voice_.pitchHz100 / 100.0, 118, 10);
  int silent = PhonemeNumber(voice_, "_");
  for (const auto& d : voice_.diphones) {
    std::string name = voice_.phonemes[d.left] + "-" + voice_.phonemes[d.right];
    EXPECT_LT(d.centreLeft, d.boundary) << name;
    EXPECT_LT(d.boundary, d.centreRight) << name;
    EXPECT_LE(d.centreRight, d.length) << name;
    EXPECT_GT(d.length, 0.02 * voice_.sampleRate) << name;
    ASSERT_GT(d.markCount, 0u) << name;
    // Voiced marks a period apart, give or take the voice's flutter.
    int voicedRuns = 0;
    for (uint32_t k = 0; k + 1 < d.markCount; ++k) {
      // A mark holds its position and the VoicedMark flag in one number, so the flag is masked off
      // before positions are compared.
      uint32_t m0 = voice_.marks[d.firstMark + k], m1 = voice_.marks[d.firstMark + k + 1];
      EXPECT_LT(m1 & ~mbr::VoicedMark, d.length) << name;
      // Only gaps between two voiced marks are measured; one unvoiced neighbour is enough to skip
      // the pair.
      if ((m0 & m1 & mbr::VoicedMark) == 0) continue;
      ++voicedRuns;
      // Converted before subtracting: unsigned marks out of order would wrap to a huge gap instead
      // of a negative one.
      double gap = double(m1 & ~mbr::VoicedMark) - double(m0 & ~mbr::VoicedMark);
      EXPECT_NEAR(gap, period, 0.2 * period) << name << " mark " << k;
    }
    // One lower-case vowel letter in the name is enough, so "an" counts, while a pair whose only
    // vowels are E, O, I, U or @ is not held to this.
    if (d.left != silent && d.right != silent && name.find_first_of("aeiou") != std::string::npos) {
      EXPECT_GT(voicedRuns, 0) << name;
    }
  }
}

TEST(BuiltVoiceSynthesis, EveryDiphoneSoundsForItsDuration) {
  ASSERT_EQ(init_MBR((BuiltVoiceDir() + "/br4").c_str()), 0) << LastErrorText();
  std::vector<char> list(65536);
  // Item 2 is the list of pairs, one to a line, so the library itself says what is to be spoken.
  ASSERT_GT(getDatabaseInfo_MBR(list.data(), static_cast<int>(list.size()), 2), 0);
  std::istringstream in(list.data());
  size_t count = 0;
  for (std::string pair; std::getline(in, pair); ++count) {
    // The search starts at 1 because a name has at least one character: "an-i" splits at 2 into
    // "an" and "i".
    size_t dash = pair.find('-', 1);
    std::string x = pair.substr(0, dash), y = pair.substr(dash + 1);
    {
      std::vector<short> w = Speak({x + " 80 50 100", y + " 80 50 140"});
      ASSERT_EQ(lastError_MBR(), MBR_OK) << x << "-" << y << ": " << LastErrorText();
      // Two phonemes of 80 ms at 16 samples each make 2560 samples, whatever the lengths of the
      // recorded diphones.
      ASSERT_EQ(w.size(), 160u * 16) << x << "-" << y;
      if (x != "_" || y != "_") {
        EXPECT_GT(measure::Rms(w, 0, w.size()), 30.0) << x << "-" << y;
      } else {
        // Silence against silence must be exact zeros, not merely quiet.
        EXPECT_EQ(measure::Rms(w, 0, w.size()), 0.0);
      }
      reset_MBR();
    }
  }
  // Agrees with the limits above: 41 names make 1681 pairs, and with 32 missing 1649 remain.
  EXPECT_GT(count, 1600u);
  close_MBR();
}

TEST(BuiltVoiceSynthesis, AVowelTakesThePitchItIsGiven) {
  ASSERT_EQ(init_MBR((BuiltVoiceDir() + "/br4").c_str()), 0) << LastErrorText();
  for (double hz : {85.0, 118.0, 160.0}) {
    std::string p = std::to_string(static_cast<int>(hz));
    // Equal points at 0 and 100 percent hold the pitch level through the vowel, which lasts from
    // 50 to 450 ms. The probes at 150, 250 and 350 ms keep the measuring window, some 23 ms to
    // each side, clear of the silences.
    std::vector<short> w = Speak({"_ 50", "a 400 0 " + p + " 100 " + p, "_ 50"});
    for (int ms : {150, 250, 350}) {
      measure::TPitch got = measure::PitchAt(w, ms * 16, 16000);
      EXPECT_NEAR(got.hz, hz, hz * 0.03) << hz << " Hz at " << ms << " ms";
      EXPECT_GT(got.clarity, 0.8);
    }
    reset_MBR();
  }
  close_MBR();
}

}  // namespace
