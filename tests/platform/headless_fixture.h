// SPDX-License-Identifier: GPL-3.0-or-later
// A clean headless platform for each test, with plat::Exit turned into an
// exception so that runs ending with an exit code can be checked.
#pragma once

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

struct ExitCalled {
  int code;
};

inline int ExitCodeOf(const std::function<void()>& run) {
  try {
    run();
  } catch (const ExitCalled& e) {
    return e.code;
  }
  return -1;
}

class HeadlessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    plat::SetExitHook([](int code) { throw ExitCalled{code}; });
    plat::headless::Reset();
  }
  void Script(const std::string& text) {
    std::string error;
    ASSERT_TRUE(plat::headless::LoadScript(text, error)) << error;
  }
  // Event lines without their times.
  static std::vector<std::string> EventNames() {
    std::vector<std::string> out;
    for (const auto& e : plat::headless::Events()) out.push_back(e.what);
    return out;
  }
  // The time of the first event with this text, or -1.
  static long long TimeOf(const std::string& what, int nth = 0) {
    for (const auto& e : plat::headless::Events())
      if (e.what == what && nth-- == 0) return static_cast<long long>(e.ms);
    return -1;
  }
};
