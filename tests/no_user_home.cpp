// SPDX-License-Identifier: GPL-3.0-or-later
// Every test program runs with a home of its own, empty, so that a user's
// own settings (~/.config/teclora/KORAVI.INI, the file the guide tells users
// to make) never reach a test, nor the programs the tests start.
#ifndef _WIN32
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

struct TEmptyHome {
  std::string dir;
  TEmptyHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "teclora_home_XXXXXX").string();
    if (!mkdtemp(pattern.data())) return;
    dir = pattern;
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/.config").c_str(), 1);
  }
  ~TEmptyHome() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

const TEmptyHome Home;

}  // namespace
#endif
