// SPDX-License-Identifier: GPL-3.0-or-later
// The same keys give the same sound: two headless runs of one key file
// write the same WAV, byte for byte, clicks included (their noise is made
// from a fixed seed).
#include "text_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

struct HeadlessRun {
  int code = -1;
  std::string events, sound;
};

HeadlessRun Headless(const fs::path& dir, const std::string& name, const fs::path& keys) {
  const fs::path events = dir / (name + ".events"), sound = dir / (name + ".wav");
  const std::string cmd = "cd '" TECLORA_BUILD_DIR "' && ./teclora --headless '" + keys.string() +
                          "' --events '" + events.string() + "' --audio-out '" + sound.string() +
                          "' >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  return HeadlessRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(events), ReadFile(sound)};
}

TEST(SameKeys, TwoRunsWriteTheSameWaveClicksIncluded) {
  const fs::path dir = fs::temp_directory_path() / ("teclora_same_sound_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Into the first phase's answer field, then the review mode: a key it
  // does not know answers beep, click, beep; Ctrl+Right clicks at a word.
  const fs::path keys = dir / "keys";
  std::ofstream(keys) << "Enter\nEsc\nEnter\n\"1\"\n\"77\"\ndown Ctrl+Alt\nF9\nup Ctrl+Alt\n\"q\"\n"
                         "Ctrl+Right\nEsc\nEsc\n";
  const HeadlessRun a = Headless(dir, "a", keys), b = Headless(dir, "b", keys);
  EXPECT_EQ(a.code, b.code);
  EXPECT_NE(a.events.find(" say click\n"), std::string::npos) << "no click was heard";
  EXPECT_EQ(a.events, b.events);
  ASSERT_GT(a.sound.size(), 44u);
  EXPECT_TRUE(a.sound == b.sound) << "the two runs sounded different";
  if (!HasFailure()) fs::remove_all(dir);
}

}  // namespace
