// SPDX-License-Identifier: GPL-3.0-or-later
// teclora-say renders a level as the program plays it: RAPIDINHO (level 5
// of the shipped settings) raises the rate by half, the samples the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

struct TWave {
  uint32_t rate = 0, dataBytes = 0;
};

TWave Render(int level) {
  // Named per process: the same test program may run twice at once.
  const std::string out = ::testing::TempDir() + "say-level" + std::to_string(level) + "-" +
                          std::to_string(getpid()) + ".wav";
  const std::string cmd = std::string("cd '") + TECLORA_BUILD_DIR + "' && ./teclora-say --level " +
                          std::to_string(level) + " --wav '" + out + "' 'uma casa amarela' >/dev/null";
  TWave w;
  if (std::system(cmd.c_str()) != 0) return w;
  std::ifstream in(out, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(out.c_str());
  if (b.size() < 44) return w;
  auto u32 = [&](size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
  };
  w.rate = u32(24);
  w.dataBytes = u32(40);
  return w;
}

TEST(TecloraSay, EachLevelAtTheRateTheProgramPlaysIt) {
  const std::pair<int, uint32_t> cases[] = {{3, 11025}, {4, 11025}, {5, 11025 * 3 / 2}};
  for (auto [level, rate] : cases) {
    TWave w = Render(level);
    EXPECT_EQ(w.rate, rate) << "level " << level;
    EXPECT_GT(w.dataBytes, 1000u) << "level " << level;
  }
  // Levels 4 and 5 share their units and cuts: only the rate tells them apart.
  EXPECT_EQ(Render(4).dataBytes, Render(5).dataBytes);
}

}  // namespace
