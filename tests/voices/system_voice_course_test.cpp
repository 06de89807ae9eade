// SPDX-License-Identifier: GPL-3.0-or-later
// The program itself, headless, with a system voice chosen in the settings:
// every line goes whole to that voice, and a key silences it. Version 4 is
// the real espeak-ng service; version 5 the real speech-dispatcher, where the
// test set-up started one (speechd_real.sh).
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

// Each test runs the built program once as a child process through Teclora(), then judges it by
// its exit code and the events it wrote, never by calling into its code.
class SystemVoiceCourse : public ::testing::Test {
 protected:
  // A skipped test never calls Teclora(), so dir_ is still empty here and there is nothing to
  // remove.
  void TearDown() override { fs::remove_all(dir_); }

  // Appends the run's events to the caller's vector, so pass an empty one. Returns the program's
  // exit code, or -1 when the shell did not exit normally.
  int Teclora(int type, const std::string& keys, std::vector<Event>& events) {
    dir_ = fs::path(::testing::TempDir()) / ("system_voice_course_" + std::to_string(getpid()));
    // Clears what an earlier process with the same id may have left, so its events cannot pass for
    // this run's.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "config");
    std::string ini = ReadFile(Build + "/drive_c/windows/KORAVI.INI");
    // The leading newline ties the match to the start of a line; a setting that does not match is
    // left as it was, without an error.
    ini = std::regex_replace(ini, std::regex("\nSAPI=N"), "\nSAPI=S");
    ini = std::regex_replace(ini, std::regex("\nTIPOSAPI=\\d+"), "\nTIPOSAPI=" + std::to_string(type));
    std::ofstream(dir_ / "config" / "KORAVI.INI", std::ios::binary) << ini;
    std::ofstream(dir_ / "keys.txt", std::ios::binary) << keys;
    const std::string cmd = "cd '" + Build + "' && TECLORA_CONFIG_DIR='" + (dir_ / "config").string() +
                            "' ./teclora --headless '" + (dir_ / "keys.txt").string() + "' --events '" +
                            (dir_ / "events.txt").string() + "' > /dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    for (const Event& e : TimedEvents(ReadFile(dir_ / "events.txt"))) events.push_back(e);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The prefix is 11 characters long, so "say system TECLORA," gives "TECLORA,". Order and blanks
  // are kept.
  static std::vector<std::string> Handed(const std::vector<Event>& events) {
    std::vector<std::string> out;
    for (const Event& e : events)
      if (e.what.rfind("say system ", 0) == 0) out.push_back(e.what.substr(11));
    return out;
  }
  static bool BuiltInSpoke(const std::vector<Event>& events) {
    for (const Event& e : events)
      if (e.what.rfind("say group ", 0) == 0) return true;
    return false;
  }

  fs::path dir_;
};

// Compared exactly and in order, including the blank that ends the third line.
const std::vector<std::string> kGreetingToFarewell = {
    "TECLORA,", "Versão 1.0", "Produzido por Vexilor ", "Para reconhecer e treinar o teclado, tecle enter.",
    "Para sair, tecle Esc", "Fim de programa", "Vexilor agradece!"};

TEST_F(SystemVoiceCourse, EspeakVoiceSpeaksEveryLineWholeThroughOurWaveOut) {
  std::vector<Event> events;
  ASSERT_EQ(Teclora(4, "Esc\n", events), 0);
  EXPECT_EQ(Handed(events), kGreetingToFarewell);
  EXPECT_FALSE(BuiltInSpoke(events));
  long ms = 0;
  const std::regex queued("wave queued 22050 Hz 16 bit 1 ch (\\d+) bytes");
  for (const Event& e : events) {
    std::smatch m;
    // 22050 samples of 2 bytes make 44100 bytes a second: a block of 22050 bytes adds 500 ms.
    if (std::regex_search(e.what, m, queued)) ms += std::stol(m[1]) * 1000 / 44100;
  }
  // Seven lines of real speech.
  EXPECT_GT(ms, 4000);
}

TEST_F(SystemVoiceCourse, AKeySilencesTheEspeakVoiceAtOnce) {
  std::vector<Event> events;
  ASSERT_EQ(Teclora(4, "wait 1200\nEsc\n", events), 0);
  long key = -1, reset = -1;
  bool sounding = false;
  for (const Event& e : events) {
    // Only sound queued before the key counts.
    if (key < 0 && e.what.rfind("wave queued 22050", 0) == 0) sounding = true;
    if (key < 0 && e.what == "key down Esc") key = e.ms;
    // Takes the first reset listed after the key; earlier ones are ignored.
    if (key >= 0 && reset < 0 && e.what.rfind("wave reset", 0) == 0) reset = e.ms;
  }
  ASSERT_TRUE(sounding);
  // Both times start at -1, so without these checks two missing events would compare equal below.
  ASSERT_GE(key, 0);
  ASSERT_GE(reset, 0) << "the greeting was not cut";
  EXPECT_EQ(reset, key);
  // The lines after the key are still handed over whole, and the farewell is said.
  EXPECT_EQ(Handed(events).back(), "Vexilor agradece!");
}

TEST_F(SystemVoiceCourse, SpeechDispatcherSpeaksEveryLineWhole) {
  const char* on = std::getenv("TECLORA_SPEECHD_TEST");
  // Any value other than exactly "1" skips the test too.
  if (!on || std::string(on) != "1") GTEST_SKIP() << "no speech service started for this run";
  std::vector<Event> events;
  ASSERT_EQ(Teclora(5, "Esc\n", events), 0);
  EXPECT_EQ(Handed(events), kGreetingToFarewell);
  EXPECT_FALSE(BuiltInSpoke(events));
}

}  // namespace
