// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program on the headless backend: the greeting is heard, and a
// key pressed in the middle of it silences it at once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct TimedEvent {
  long ms;
  std::string what;
};

class Greeting : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = fs::path(TECLORA_BUILD_DIR) / "teclora";
    const fs::path letters = fs::path(TECLORA_BUILD_DIR) / "drive_c" / "kvsys" / "som" / "letras";
    if (!fs::exists(program_) || !fs::exists(letters / "_46.wav"))
      GTEST_SKIP() << "the program and its recorded waves are not built";
    dir_ = fs::temp_directory_path() / ("teclora_greeting_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::vector<TimedEvent> Run(const std::string& keys) {
    std::ofstream(dir_ / "keys.txt") << keys;
    const std::string cmd = "cd '" + std::string(TECLORA_BUILD_DIR) + "' && env -u TECLORA_CONFIG_DIR '" +
                            program_.string() + "' --headless '" + (dir_ / "keys.txt").string() +
                            "' --events '" + (dir_ / "events.txt").string() + "' >/dev/null 2>&1";
    // The events are what this test reads, whatever the run's exit code.
    [[maybe_unused]] const int status = std::system(cmd.c_str());
    std::vector<TimedEvent> out;
    std::ifstream in(dir_ / "events.txt");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream s(line);
      TimedEvent e;
      s >> e.ms;
      std::getline(s >> std::ws, e.what);
      out.push_back(e);
    }
    return out;
  }

  fs::path program_, dir_;
};

TEST_F(Greeting, TheFirstLinesAreSpoken) {
  auto events = Run("# nothing\n");
  long sounded = 0;
  for (const auto& e : events)
    if (e.what.rfind("wave queued 11025 Hz 8 bit 1 ch", 0) == 0) ++sounded;
  // Word groups, punctuation and their pauses: many blocks, several seconds.
  EXPECT_GE(sounded, 5);
  ASSERT_FALSE(events.empty());
  EXPECT_GE(events.back().ms, 3000);
}

TEST_F(Greeting, AKeyInTheMiddleOfALineSilencesItAtOnce) {
  // The key comes halfway through the longest block of the greeting.
  long longestAt = -1, longestMs = 0;
  for (const auto& e : Run("# nothing\n")) {
    long bytes = 0;
    if (std::sscanf(e.what.c_str(), "wave queued 11025 Hz 8 bit 1 ch %ld bytes", &bytes) == 1 &&
        bytes * 1000 / 11025 > longestMs) {
      longestMs = bytes * 1000 / 11025;
      longestAt = e.ms;
    }
  }
  ASSERT_GT(longestMs, 100);
  auto events = Run("wait " + std::to_string(longestAt + longestMs / 2) + "\nEnter\n");
  long keyAt = -1, resetAt = -1, queuedAfter = 0;
  for (const auto& e : events) {
    if (keyAt < 0 && e.what == "key down Enter") keyAt = e.ms;
    if (keyAt >= 0 && resetAt < 0 && e.what.rfind("wave reset", 0) == 0) resetAt = e.ms;
    if (keyAt >= 0 && resetAt < 0 && e.what.rfind("wave queued", 0) == 0) ++queuedAfter;
  }
  ASSERT_GE(keyAt, 0);
  ASSERT_GE(resetAt, 0) << "the line was still sounding when the key came";
  EXPECT_EQ(resetAt, keyAt);
  EXPECT_EQ(queuedAfter, 0);
}

}  // namespace
