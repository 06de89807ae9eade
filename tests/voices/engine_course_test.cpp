// SPDX-License-Identifier: GPL-3.0-or-later
// The program itself, headless, with the engine chosen in the shipped
// settings: a whole course is spoken through wave playback at 16000 Hz,
// 16 bits, and a key silences it at once. Run with the stand-in library,
// and with our real one when the build has it.
#include "platform/cp1252.h"
#include "text_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
const std::string Build = TECLORA_BUILD_DIR;

using Event = TimedEvent;

struct ProgramRun {
  int code = -1;
  std::string screen;
  std::vector<Event> events;
};

class EngineCourse : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("engine_course_" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "config");
    library_ = GetParam() == "fake" ? std::string(FAKE_MBROLA) : Build + "/libkvmbrola.so";
    if (GetParam() == "real" &&
        (!fs::exists(library_) || !fs::exists(Build + "/drive_c/kvsys/lirafontts/br4")))
      GTEST_SKIP() << "our synthesis library and its voice are not built";
    // The shipped settings with the system voice switched on: their
    // [SERVFALA] chooses the engine.
    std::string ini = ReadFile(Build + "/drive_c/windows/KORAVI.INI");
    ini = std::regex_replace(ini, std::regex("\nSAPI=N"), "\nSAPI=S");
    std::ofstream(dir_ / "config" / "KORAVI.INI", std::ios::binary) << ini;
  }
  void TearDown() override { fs::remove_all(dir_); }

  ProgramRun Teclora(const std::string& keys) {
    std::ofstream(dir_ / "keys.txt", std::ios::binary) << keys;
    const std::string cmd = "cd '" + Build + "' && TECLORA_CONFIG_DIR='" + (dir_ / "config").string() +
                            "' TECLORA_MBROLA_LIB='" + library_ + "' ./teclora --headless '" +
                            (dir_ / "keys.txt").string() + "' --events '" + (dir_ / "events.txt").string() +
                            "' > '" + (dir_ / "screen.txt").string() + "' 2>/dev/null";
    const int status = std::system(cmd.c_str());
    ProgramRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.screen = ReadFile(dir_ / "screen.txt");
    r.events = TimedEvents(ReadFile(dir_ / "events.txt"));
    return r;
  }

  fs::path dir_;
  std::string library_;
};

TEST_P(EngineCourse, AWholeCourseIsSpokenAt16000Hz16Bits) {
  std::string keys = "Enter\nEsc\nEnter\n\"5\"\n";
  std::istringstream lesson(ReadFile(std::string(TECLORA_SOURCE_DIR) + "/data/DIGITA5.DAT"));
  for (std::string line; std::getline(lesson, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) keys += "\"" + cp1252::ToUtf8(line) + "\"\nEnter\n";
  }
  keys += "Esc\n";
  const ProgramRun r = Teclora(keys);
  ASSERT_EQ(r.code, 0) << r.screen;
  EXPECT_NE(r.screen.find("Vexilor agradece!"), std::string::npos);

  // Every text is the engine's; only the typed keys echo from their
  // recorded 11025 Hz waves.
  const std::regex queued("wave queued (\\d+) Hz (\\d+) bit 1 ch (\\d+) bytes");
  long engineMs = 0;
  int engineBlocks = 0;
  for (const Event& e : r.events) {
    std::smatch m;
    if (!std::regex_search(e.what, m, queued)) continue;
    if (m[1] == "16000") {
      EXPECT_EQ(m[2], "16") << e.ms;
      EXPECT_LE(std::stol(m[3]), 32000) << e.ms;
      ++engineBlocks;
      engineMs += std::stol(m[3]) / 32;
    } else {
      EXPECT_EQ(m[1], "11025") << e.ms;
    }
  }
  // The number row's instructions alone take minutes.
  EXPECT_GT(engineBlocks, 100);
  EXPECT_GT(engineMs, 120000);
}

TEST_P(EngineCourse, AKeySilencesTheEngineWithinOneBlock) {
  const ProgramRun r = Teclora("wait 1500\nEsc\n");
  ASSERT_EQ(r.code, 0) << r.screen;
  long key = -1, reset = -1;
  for (const Event& e : r.events) {
    if (key < 0 && e.what == "key down Esc") key = e.ms;
    if (key >= 0 && reset < 0 && e.what.rfind("wave reset", 0) == 0) reset = e.ms;
  }
  ASSERT_GE(key, 0);
  ASSERT_GE(reset, 0) << "the title was not cut";
  // A block is at most half a second of the engine's sound.
  EXPECT_LE(reset - key, 500);
  // The engine was sounding when the key came.
  bool sounded = false;
  for (const Event& e : r.events)
    if (e.ms < key && e.what.find("wave queued 16000 Hz") == 0) sounded = true;
  EXPECT_TRUE(sounded);
}

INSTANTIATE_TEST_SUITE_P(Library, EngineCourse, ::testing::Values("fake", "real"),
                         [](const auto& info) { return info.param; });

}  // namespace
