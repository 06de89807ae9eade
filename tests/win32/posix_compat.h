// SPDX-License-Identifier: GPL-3.0-or-later
// The few POSIX calls the test fixtures make, for the Windows build of the
// tests (included before everything else there).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <process.h>
#include <io.h>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && std::getenv(name)) return 0;
  return _putenv_s(name, value);
}
// A path's own characters are wide here.
inline int setenv(const char* name, const wchar_t* value, int overwrite) {
  return setenv(name, std::filesystem::path(value).string().c_str(), overwrite);
}
inline int unsetenv(const char* name) { return _putenv_s(name, ""); }
inline char* mkdtemp(char* templ) {
  if (_mktemp_s(templ, std::strlen(templ) + 1) != 0) return nullptr;
  std::error_code ec;
  return std::filesystem::create_directory(templ, ec) ? templ : nullptr;
}
#ifndef WIFEXITED
#define WIFEXITED(s) ((s) != -1)
#define WEXITSTATUS(s) (s)
#endif
#define popen _popen
#define pclose _pclose

namespace teclora_test {
// The fixtures' own shell lines ("mkdir -p 'A' && rm -f 'B'"), done
// directly: there is no POSIX shell on Windows. Anything else goes to the
// system's command interpreter.
inline int System(const char* command) {
  namespace fs = std::filesystem;
  std::string cmd = command ? command : "";
  std::error_code ec;
  size_t pos = 0;
  bool handled = true;
  while (pos < cmd.size()) {
    size_t end = cmd.find(" && ", pos);
    std::string part = cmd.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? cmd.size() : end + 4;
    auto quoted = [&](const std::string& prefix, std::string& arg) {
      if (part.rfind(prefix + "'", 0) != 0 || part.back() != '\'') return false;
      arg = part.substr(prefix.size() + 1, part.size() - prefix.size() - 2);
      return true;
    };
    std::string arg;
    if (quoted("mkdir -p ", arg)) fs::create_directories(arg, ec);
    else if (quoted("rm -rf ", arg)) fs::remove_all(arg, ec);
    else if (quoted("rm -f ", arg)) fs::remove(arg, ec);
    else handled = false;
  }
  return handled ? 0 : std::system(command);
}
}  // namespace teclora_test
namespace std {
using teclora_test::System;
}
#define system System
