// The shipped databases' units, sample by sample: a unit that ends in a
// vowel must end in that vowel, not in silence, or every join after it is a
// hole inside the word.
#include <gtest/gtest.h>

#include <algorithm>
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

INSTANTIATE_TEST_SUITE_P(Databases, ShippedUnits, ::testing::Values("KVVOZ", "KVLENTA", "KVCALMA", "KVRAPIDA"));

}  // namespace
