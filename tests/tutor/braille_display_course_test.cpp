// SPDX-License-Identifier: GPL-3.0-or-later
// The course with a Braille display asked for and no server, or no library,
// to drive it: said once, on the screen and by voice, then the course goes on.
#include <filesystem>
#include <unistd.h>

#include "text_files.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "silent_voice.h"

namespace {

struct Case {
  const char* name;
  const char* environment;
  const char* why;  // in the account on standard error
};

class BrailleDisplayCourse : public ::testing::TestWithParam<Case> {};

TEST_P(BrailleDisplayCourse, IsSaidOnceAndTheCourseGoesOn) {
  const Case& c = GetParam();
  const std::string dir =
      ::testing::TempDir() + "/braille_display_course-" + std::to_string(getpid()) + "-" + c.name;
  ASSERT_TRUE(MakeSilentVoice(dir));
  std::ofstream(dir + "/config/KORAVI.INI", std::ios::binary)
      << "[TRADUTOR]\nDIRLETRAS=" << dir << "/letras/\nDIRDIFONES=" << dir << "/difones\nVELOCIDADE=3\n"
      << "[SINTETIZADOR]\nDIFONES3=MUDA\n[BRAILLE]\nLINHA=S\n";
  const std::string keyFile = dir + "/keys.txt", events = dir + "/events.txt", out = dir + "/out.txt",
                    err = dir + "/err.txt";
  std::ofstream(keyFile, std::ios::binary) << "Esc\n";
  const std::string cmd = "cd '" + std::string(TECLORA_BUILD_DIR) + "' && " + c.environment + " TECLORA_CONFIG_DIR='" + dir +
        "/config' '" + TECLORA_BUILD_DIR + "/teclora' --headless '" + keyFile + "' --events '" + events + "' > '" +
        out + "' 2> '" + err + "'";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  const std::string said = "Nenhuma linha braille foi encontrada.";
  const std::vector<std::string> lines = Lines(ReadFile(events));
  auto count = [&](const std::string& tail) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
      return l.size() >= tail.size() && l.compare(l.size() - tail.size(), tail.size(), tail) == 0;
    });
  };
  EXPECT_EQ(count(" say group Nenhuma linha braille foi encontrada"), 1);
  EXPECT_EQ(count(" screen 1 " + said), 1);
  // The greeting and the farewell still come.
  EXPECT_EQ(count(" screen 2 TECLORA,"), 1);
  const std::vector<std::string> screen = Lines(ReadFile(out));
  EXPECT_NE(std::find(screen.begin(), screen.end(), "Vexilor agradece!"), screen.end());
  // What failed is named for whoever helps the user.
  EXPECT_NE(ReadFile(err).find(std::string("teclora: linha braille (BrlAPI): ") + c.why), std::string::npos)
      << ReadFile(err);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

const Case Cases[] = {
    // A loopback port no server listens on: the display cannot be found.
    {"NoServer", "BRLAPI_HOST=127.0.0.1:50", ""},
    // The library is opened only when a display is asked for.
    {"NoLibrary", "TECLORA_BRLAPI_LIB=/nowhere/libbrlapi.so.0.8", "/nowhere/libbrlapi.so.0.8"},
};

INSTANTIATE_TEST_SUITE_P(Displays, BrailleDisplayCourse, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
