// SPDX-License-Identifier: GPL-3.0-or-later
// A system library opened when first chosen: every function found, or none
// usable and the reason named.
#ifndef _WIN32
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

struct Case {
  const char* name;
  const char* file;
  const char* overrideFile;  // what the environment names instead, or null
  const char* secondFunction;
  const char* why;  // part of the reason; empty when it loads
};

const Case Cases[] = {
    {"Loads", "libc.so.6", nullptr, "strchr", ""},
    {"FileMissing", "/nowhere/libnothing.so.1", nullptr, "strchr", "/nowhere/libnothing.so.1"},
    // The functions found before the missing one are not left half usable.
    {"FunctionMissing", "libc.so.6", nullptr, "teclora_no_such_function", "teclora_no_such_function"},
    {"EnvironmentWins", "/nowhere/libnothing.so.1", "libc.so.6", "strchr", ""},
    {"EnvironmentNamesAMissingFile", "libc.so.6", "/nowhere/other.so", "strchr", "/nowhere/other.so"},
};

class SystemLibrary : public ::testing::TestWithParam<Case> {
 protected:
  void TearDown() override { unsetenv(kVariable); }
  static constexpr const char* kVariable = "TECLORA_SYSTEM_LIBRARY_TEST_LIB";
};

TEST_P(SystemLibrary, FillsEverySlotOrNone) {
  const Case& c = GetParam();
  if (c.overrideFile) setenv(kVariable, c.overrideFile, 1);
  void* first = reinterpret_cast<void*>(1);
  void* second = reinterpret_cast<void*>(1);
  const std::string why =
      plat::LoadSystemLibrary(c.file, kVariable, {{"strlen", &first}, {c.secondFunction, &second}});
  if (*c.why == 0) {
    EXPECT_EQ(why, "");
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
  } else {
    EXPECT_NE(why.find(c.why), std::string::npos) << why;
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemLibrary, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
#endif
