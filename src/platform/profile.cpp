// SPDX-License-Identifier: GPL-3.0-or-later
// Settings files: which file a name stands for, and our reader of their
// sections and keys.
#include "platform/core.h"
#include "platform/platform.h"
#include "platform/system.h"
#include "platform/text_bytes.h"

#include <sstream>
#include <string>

namespace plat {

namespace {

// Turns a settings file name into a path and looks up one key in that file. ProfileFilePath puts a
// name without slash or backslash into the settings directory, unless a replacement file is set,
// and GetProfileString hands the path to the system's reader. ProfileValue parses text already
// read and touches no shared state.
struct TState {
  std::string settingsFile;  // what the bare name KORAVI.INI stands for (empty: itself)
};
TState S;

}  // namespace

void ResetProfile() {
  S = TState{};
  ResetProfileCache();
}

void SetSettingsFile(const std::string& path) { S.settingsFile = path; }

std::string ProfileFilePath(const std::string& file) {
  std::string path = file;
  if (path.find('/') == std::string::npos && path.find('\\') == std::string::npos) {
    // The replacement is returned as given, without path mapping or case lookup.
    if (!S.settingsFile.empty() && Lower(path) == "koravi.ini") return S.settingsFile;
    path = WindowsDirectory() + "/" + path;
  }
  return ResolveCaseBlind(MapPath(path));
}

std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& deflt, const std::string& file) {
  return SystemProfileString(section, key, deflt, ProfileFilePath(file));
}

// The first match wins, and a section that appears twice is searched in both places.
std::string ProfileValue(const std::string& text, const std::string& section, const std::string& key,
                         const std::string& deflt) {
  std::istringstream in(text);
  std::string line;
  bool inSection = false;
  const std::string wantSection = Lower(section), wantKey = Lower(key);
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      size_t close = t.find(']');
      // For "[Main]" close is 5, so four characters from index 1 are taken; without a bracket the
      // rest of the line is the name.
      std::string name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      inSection = Lower(name) == wantSection;
      continue;
    }
    if (!inSection) continue;
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    if (Lower(Trim(t.substr(0, eq))) != wantKey) continue;
    std::string value = Trim(t.substr(eq + 1));
    // The size test keeps a lone quote from counting as both ends.
    if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                              (value.front() == '\'' && value.back() == '\'')))
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return deflt;
}

}  // namespace plat
