// SPDX-License-Identifier: GPL-3.0-or-later
// The shipped databases' units, sample by sample: a unit that ends in a
// vowel must end in that vowel, not in silence, or every join after it is a
// hole inside the word.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path Difones = fs::path(TECLORA_BUILD_DIR) / "drive_c/kvsys/som/difones";

std::string Read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool VowelEnd(const std::string& name) {
  return std::strchr("AEIOUWY", name.back()) || name.ends_with("CIRC") || name.ends_with("TIL");
}

class ShippedUnits : public ::testing::TestWithParam<const char*> {};

TEST_P(ShippedUnits, VowelEndsAndStartsCarryNoSilence) {
  const std::string base = GetParam();
  if (!fs::exists(Difones / (base + ".IND"))) GTEST_SKIP() << "the diphone database is not built";
  std::string ind = Read(Difones / (base + ".IND")), dif = Read(Difones / (base + ".DIF"));
  const auto* d = reinterpret_cast<const uint8_t*>(dif.data());
  auto quiet = [](uint8_t s) { return s >= 126 && s <= 130; };
  constexpr size_t MostQuiet = 110;  // 10 ms: a fade, not a pause
  int checked = 0;
  for (size_t i = 0; i + 15 <= ind.size(); i += 15) {
    const auto* e = reinterpret_cast<const uint8_t*>(ind.data() + i);
    std::string name(reinterpret_cast<const char*>(e + 1), e[0]);
    size_t len = e[9] | (e[10] << 8);
    size_t off = e[11] | (e[12] << 8) | (e[13] << 16) | (static_cast<size_t>(e[14]) << 24);
    ASSERT_LE(off + len, dif.size()) << name;
    size_t head = 0, tail = 0;
    while (head < len && quiet(d[off + head])) ++head;
    while (tail < len && quiet(d[off + len - 1 - tail])) ++tail;
    if (VowelEnd(name)) {
      EXPECT_LE(tail, MostQuiet) << base << " " << name << " ends in " << tail << " quiet samples";
      ++checked;
    }
    if (name.size() >= 2 && std::strchr("AEIOU", name[1])) {
      EXPECT_LE(head, MostQuiet) << base << " " << name << " starts with " << head << " quiet samples";
    }
  }
  EXPECT_GT(checked, 100);
}

// What the generator must keep true of every unit: the index is one the
// synthesizer's binary search can use and every entry lies inside the data;
// each unit sounds, starts and ends faded (no tick at a join or before a
// pause), and stays inside the level window (headroom, nothing clipped).
TEST_P(ShippedUnits, EveryUnitReadableFadedAndWithinTheLevelWindow) {
  const std::string base = GetParam();
  if (!fs::exists(Difones / (base + ".IND"))) GTEST_SKIP() << "the diphone database is not built";
  std::string ind = Read(Difones / (base + ".IND")), dif = Read(Difones / (base + ".DIF"));
  ASSERT_EQ(ind.size() % 15, 0u) << base;
  ASSERT_GT(ind.size() / 15, 500u) << base;
  const auto* d = reinterpret_cast<const uint8_t*>(dif.data());
  constexpr int EdgeMost = 12;  // a faded edge sample, from the midpoint 128
  constexpr int PeakMost = 112;  // about -1.1 dBFS: headroom kept, nothing at full scale
  std::string previous;
  for (size_t i = 0; i + 15 <= ind.size(); i += 15) {
    const auto* e = reinterpret_cast<const uint8_t*>(ind.data() + i);
    ASSERT_TRUE(e[0] >= 2 && e[0] <= 8) << base << " entry " << i / 15;
    std::string name(reinterpret_cast<const char*>(e + 1), e[0]);
    EXPECT_LT(previous, name) << base << ": the index must be sorted and without repeats";
    previous = name;
    size_t len = e[9] | (e[10] << 8);
    size_t off = e[11] | (e[12] << 8) | (e[13] << 16) | (static_cast<size_t>(e[14]) << 24);
    ASSERT_GT(len, 0u) << base << " " << name;
    ASSERT_LE(off + len, dif.size()) << base << " " << name;
    int loudest = 0;
    for (size_t k = 0; k < len; ++k) loudest = std::max(loudest, std::abs(d[off + k] - 128));
    EXPECT_GT(loudest, 2) << base << " " << name << " is all silence";
    EXPECT_LE(loudest, PeakMost) << base << " " << name << " has no headroom";
    EXPECT_LE(std::abs(d[off] - 128), EdgeMost) << base << " " << name << " starts with a step";
    EXPECT_LE(std::abs(d[off + len - 1] - 128), EdgeMost) << base << " " << name << " ends with a step";
  }
}

double Db(const uint8_t* p, size_t n) {
  double e = 0;
  for (size_t i = 0; i < n; ++i) e += (p[i] - 128.0) * (p[i] - 128.0);
  return 10 * std::log10(e / std::max<size_t>(n, 1) + 1e-9);
}

// The vowels of a name, the I of a closing CIRC or TIL left out.
int NameVowels(std::string name) {
  for (const char* mark : {"CIRC", "TIL"})
    if (name.ends_with(mark)) name.resize(name.size() - std::strlen(mark));
  return static_cast<int>(std::count_if(name.begin(), name.end(), [](char c) { return std::strchr("AEIOU", c); }));
}

// A syllable's edges, against its own loudest 20 ms, at every rendering
// rate: its vowel decays into its end (the faster espeak-ng speaks, the more
// abruptly it ends a vowel, and the step into the next consonant grows), and
// a syllable that begins with a vowel, mostly joined after the same vowel,
// begins at that vowel's level rather than rising from silence.
TEST_P(ShippedUnits, SyllablesEndDecayedAndStartAtTheirVowelsLevel) {
  const std::string base = GetParam();
  if (!fs::exists(Difones / (base + ".IND"))) GTEST_SKIP() << "the diphone database is not built";
  std::string ind = Read(Difones / (base + ".IND")), dif = Read(Difones / (base + ".DIF"));
  const auto* d = reinterpret_cast<const uint8_t*>(dif.data());
  constexpr size_t Loud = 220, End = 88, Start = 132;  // 20 ms; 8 ms; a pitch period
  constexpr double EndDepth = 10, StartDepth = 7.5;     // dB
  int ends = 0, starts = 0;
  for (size_t i = 0; i + 15 <= ind.size(); i += 15) {
    const auto* e = reinterpret_cast<const uint8_t*>(ind.data() + i);
    std::string name(reinterpret_cast<const char*>(e + 1), e[0]);
    size_t len = e[9] | (e[10] << 8);
    size_t off = e[11] | (e[12] << 8) | (e[13] << 16) | (static_cast<size_t>(e[14]) << 24);
    ASSERT_LE(off + len, dif.size()) << name;
    if (NameVowels(name) != 1 || len < 600) continue;  // whole words keep espeak-ng's edges
    double loudest = -999;
    for (size_t at = 0; at + Loud <= len; at += Loud / 4) loudest = std::max(loudest, Db(d + off + at, Loud));
    if (VowelEnd(name)) {
      EXPECT_LE(Db(d + off + len - End, End), loudest - EndDepth) << base << " " << name << " ends abruptly";
      ++ends;
    }
    if (std::strchr("AEIOU", name[1])) {
      EXPECT_GE(Db(d + off, Start), loudest - StartDepth) << base << " " << name << " rises from silence";
      ++starts;
    }
  }
  EXPECT_GT(ends, 500);
  EXPECT_GT(starts, 10);
}

// The synthesizer plays a syllable before a final semivowel to 60 % of its
// length; that cut must fall half a pitch period after a pulse, where the
// next unit's first 8 ms hold the same part of a period, not in a period's
// quiet tail just before the next pulse.
TEST_P(ShippedUnits, ShortCutsFallHalfAPeriodAfterAPulse) {
  const std::string base = GetParam();
  if (!fs::exists(Difones / (base + ".IND"))) GTEST_SKIP() << "the diphone database is not built";
  std::string ind = Read(Difones / (base + ".IND")), dif = Read(Difones / (base + ".DIF"));
  const auto* d = reinterpret_cast<const uint8_t*>(dif.data());
  constexpr long long Period = 131;  // the carriers' 84 Hz at 11025 Hz
  int aligned = 0, voiced = 0;
  for (size_t i = 0; i + 15 <= ind.size(); i += 15) {
    const auto* e = reinterpret_cast<const uint8_t*>(ind.data() + i);
    std::string name(reinterpret_cast<const char*>(e + 1), e[0]);
    long long len = e[9] | (e[10] << 8);
    size_t off = e[11] | (e[12] << 8) | (e[13] << 16) | (static_cast<size_t>(e[14]) << 24);
    if (NameVowels(name) != 1 || !VowelEnd(name) || len < 600) continue;
    long long cut = static_cast<long long>(static_cast<double>(len) * 0.6), pulse = cut - Period;
    int top = 0;
    for (long long k = 0; k < len; ++k) top = std::max(top, d[off + k] - 128);
    for (long long k = cut - Period; k < cut; ++k)
      if (d[off + k] > d[off + pulse]) pulse = k;
    if (d[off + pulse] - 128 < top / 4) continue;  // cut outside the vowel
    ++voiced;
    long long phase = cut - pulse;  // 6 ms is 66 samples
    if (phase >= 44 && phase <= 88) ++aligned;
  }
  EXPECT_GT(voiced, 300) << base;
  EXPECT_GE(aligned, voiced * 9 / 10) << base << ": " << aligned << " of " << voiced << " cuts aligned";
}

INSTANTIATE_TEST_SUITE_P(Databases, ShippedUnits, ::testing::Values("KVVOZ", "KVLENTA", "KVCALMA", "KVRAPIDA"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
