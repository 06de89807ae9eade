// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into every test program of the sanitizer build. A program a test
// starts writes its sanitizer reports to its own standard error, which tests
// often send to a file or to nowhere; here every test gives the programs it
// starts a folder of their own for reports, and fails when one is there.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class ChildReports : public ::testing::EmptyTestEventListener {
 public:
  ChildReports() {
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
      const char* v = std::getenv(name);
      (name[0] == 'A' ? asan_ : ubsan_) = v ? v : "";
    }
  }

  void OnTestStart(const ::testing::TestInfo&) override {
    static int count = 0;
    dir_ = fs::temp_directory_path() /
           ("teclora-sanitizer-" + std::to_string(getpid()) + "-" + std::to_string(++count));
    std::error_code ec;
    fs::remove_all(dir_, ec);
    fs::create_directories(dir_, ec);
    const std::string log = ":log_path=" + (dir_ / "report").string();
    setenv("ASAN_OPTIONS", (asan_ + log).c_str(), 1);
    setenv("UBSAN_OPTIONS", (ubsan_ + log).c_str(), 1);
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir_, ec)) {
      std::ifstream in(e.path());
      std::ostringstream text;
      text << in.rdbuf();
      if (text.str().find_first_not_of(" \n-") == std::string::npos) continue;
      ADD_FAILURE() << "a program this test started reported (" << e.path().filename().string()
                    << "):\n" << text.str();
    }
    fs::remove_all(dir_, ec);
    setenv("ASAN_OPTIONS", asan_.c_str(), 1);
    setenv("UBSAN_OPTIONS", ubsan_.c_str(), 1);
  }

 private:
  fs::path dir_;
  std::string asan_, ubsan_;
};

// The failure is added as the test ends: the test shows as failed in the
// summary and the program's exit code.
[[maybe_unused]] const bool Installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new ChildReports);
  return true;
}();

}  // namespace
