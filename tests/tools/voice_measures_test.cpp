// SPDX-License-Identifier: GPL-3.0-or-later
// The voice scorer's measures on signals whose answer is known: a figure
// we tune the voice against is only as good as these.
#include "measures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double Rate = 11025;

// A buzz (a pulse-rich tone, as a voice is) whose pitch glides from f0 to f1.
std::vector<float> Buzz(double seconds, double f0, double f1, float amplitude = 0.4f) {
  std::vector<float> x(static_cast<size_t>(seconds * Rate));
  double phase = 0;
  for (size_t i = 0; i < x.size(); ++i) {
    double f = f0 + (f1 - f0) * i / x.size();
    phase += 2 * M_PI * f / Rate;
    x[i] = amplitude * static_cast<float>(0.6 * std::sin(phase) + 0.3 * std::sin(2 * phase) + 0.1 * std::sin(3 * phase));
  }
  return x;
}

void Append(std::vector<float>& x, const std::vector<float>& y) { x.insert(x.end(), y.begin(), y.end()); }
std::vector<float> Silence(double seconds) { return std::vector<float>(static_cast<size_t>(seconds * Rate), 0.0f); }

TEST(VoiceMeasures, PitchTrackFollowsAToneAndFindsOnlyTheFallingStretch) {
  std::vector<float> x = Silence(0.1);
  Append(x, Buzz(0.3, 120, 120));
  Append(x, Silence(0.1));
  Append(x, Buzz(0.3, 150, 110));  // about 5 semitones down
  Append(x, Silence(0.1));
  std::vector<double> f0 = PitchTrack(x);
  ASSERT_GT(f0.size(), 30u);
  EXPECT_NEAR(f0[20], 120, 3);
  TMeasure m = Measure(x, "uma casa", {});
  EXPECT_EQ(m.stretches, 2);
  EXPECT_EQ(m.falling, 1);
  EXPECT_TRUE(m.endsFalling);
  EXPECT_EQ(m.silences, 1);  // the 100 ms between the two, not the edges
}

TEST(VoiceMeasures, ACutThroughTheSoundIsDeadAFadeIsNot) {
  std::vector<float> cut = Buzz(0.2, 120, 120);
  Append(cut, Silence(0.1));
  std::vector<float> faded = Buzz(0.2, 120, 120);
  for (size_t i = 0; i < 220; ++i) faded[faded.size() - 1 - i] *= static_cast<float>(i) / 220;
  Append(faded, Silence(0.1));
  EXPECT_EQ(Measure(cut, "a", {}).hardCuts, 1);
  EXPECT_EQ(Measure(faded, "a", {}).hardCuts, 0);
}

TEST(VoiceMeasures, JoinsAreMeasuredOnlyThroughVoicedSound) {
  std::vector<float> x = Buzz(0.2, 120, 120, 0.4f);
  size_t step = x.size();
  Append(x, Buzz(0.2, 120, 120, 0.2f));  // 6 dB down
  size_t quiet = x.size();
  Append(x, Silence(0.2));
  TMeasure m = Measure(x, "a", {step, quiet});
  ASSERT_EQ(m.joinLevel.size(), 1u);
  EXPECT_NEAR(m.joinLevel[0], 6.0, 1.0);
  EXPECT_LT(m.joinSpectral[0], 8.0);  // the same spectrum, 6 dB down
}

TEST(VoiceMeasures, PeakAndClipping) {
  std::vector<float> x = Buzz(0.2, 120, 120, 0.5f);
  x[100] = 1.0f;
  x[200] = -1.0f;
  TMeasure m = Measure(x, "a", {});
  EXPECT_NEAR(m.peak, 1.0, 1e-6);
  EXPECT_EQ(m.clipped, 2u);
  EXPECT_EQ(m.loud, 2u);
}

TEST(VoiceMeasures, SyllablesAndWordsOfATextCountVowelRuns) {
  struct Case {
    const char* text;
    int syllables, words;
  } cases[] = {{"casa", 2, 1}, {"poeta", 3, 1}, {"pai e filho", 4, 3}, {"", 0, 0}, {"o sol, a casa.", 5, 4},
               {"ma\xE7\xE3", 2, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(CountSyllables(c.text), c.syllables) << c.text;
    EXPECT_EQ(CountWords(c.text), c.words) << c.text;
  }
}

}  // namespace
