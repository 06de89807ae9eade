// SPDX-License-Identifier: GPL-3.0-or-later
// Small data files written for one test, in Windows-1252.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/cp1252.h"

inline std::string TestDir() {
  static const std::string dir = [] {
    auto d = std::filesystem::temp_directory_path() / ("teclora_tts_" + std::to_string(getpid()));
    std::filesystem::create_directories(d);
    return d.string();
  }();
  return dir;
}

// Writes UTF-8 text converted to Windows-1252; returns the path.
inline std::string WriteFile(const std::string& name, const std::string& utf8) {
  std::string path = TestDir() + "/" + name;
  std::ofstream(path, std::ios::binary) << cp1252::FromUtf8(utf8);
  return path;
}

inline std::string FixtureDiphones() { return std::string(TECLORA_SOURCE_DIR) + "/tests/tts/fixtures/portug.dfn"; }
inline std::string BuiltDataDir() { return std::string(TECLORA_BUILD_DIR) + "/drive_c/kvsys/lirafontts"; }
