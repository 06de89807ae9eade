// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh console on the headless backend for each test; the program's end
// becomes an exception carrying the exit code.
#pragma once

#include <unistd.h>
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/settings.h"
#include "console/window.h"
#include "platform/backend.h"
#include "platform/cp1252.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

struct ProgramEnded {
  int code;
};

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No settings file: every key takes its default.
    configDir_ = ::testing::TempDir() + "/console_test_config-" + std::to_string(getpid());
    std::string cmd = "mkdir -p '" + configDir_ + "' && rm -f '" + configDir_ + "/KORAVI.INI'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    setenv("TECLORA_CONFIG_DIR", configDir_.c_str(), 1);
    plat::headless::Reset();
    plat::SetExitHook([](int code) { throw ProgramEnded{code}; });
    ConsoleStartup();
  }
  void TearDown() override { plat::SetExitHook(nullptr); }

  void Script(const std::string& text) {
    std::string err;
    ASSERT_TRUE(plat::headless::LoadScript(text, err)) << err;
  }

  // Lets the whole script arrive, then takes every queued code.
  std::vector<int> AllCodes() {
    EnsureConsoleWindow();
    while (!plat::headless::ScriptDone()) {
      plat::WaitMessage();
      PumpMessages();
    }
    std::vector<int> codes;
    while (KeyAvailable()) codes.push_back(ReadKeyCode());
    return codes;
  }

  // Runs f and returns the exit code it ended the program with, or -1.
  template <class F>
  int ExitCodeOf(F f) {
    try {
      f();
    } catch (const ProgramEnded& e) {
      return e.code;
    }
    return -1;
  }

  void WriteSettings(const std::string& text);

  std::string configDir_;
};

inline void ConsoleTest::WriteSettings(const std::string& text) {
  std::string path = configDir_ + "/KORAVI.INI";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

inline std::string ScreenRowText(int row) {  // 1-based, trailing blanks dropped
  std::string s;
  for (int c = 1; c <= ScreenColumns; ++c) s.push_back(static_cast<char>(ScreenCharAt(c, row)));
  size_t e = s.find_last_not_of(' ');
  return e == std::string::npos ? "" : s.substr(0, e + 1);
}
