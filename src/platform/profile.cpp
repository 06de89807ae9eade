// SPDX-License-Identifier: GPL-3.0-or-later
// Settings files: which file a name stands for, and our reader of their
// sections and keys.
#include "platform/core.h"
#include "platform/platform.h"
#include "platform/system.h"

#include <sstream>
#include <string>

namespace plat {

namespace {

struct TState {
  std::string settingsFile;  // what the bare name KORAVI.INI stands for (empty: itself)
};
TState S;

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return s.substr(b, e - b);
}

}  // namespace

void ResetProfile() {
  S = TState{};
  ResetProfileCache();
}

void SetSettingsFile(const std::string& path) { S.settingsFile = path; }

std::string ProfileFilePath(const std::string& file) {
  std::string path = file;
  if (path.find('/') == std::string::npos && path.find('\\') == std::string::npos) {
    if (!S.settingsFile.empty() && FoldCase(path) == "koravi.ini") return S.settingsFile;
    path = WindowsDirectory() + "/" + path;
  }
  return ResolveCaseBlind(MapPath(path));
}

std::string GetProfileString(const std::string& section, const std::string& key,
                             const std::string& deflt, const std::string& file) {
  return SystemProfileString(section, key, deflt, ProfileFilePath(file));
}

std::string ProfileValue(const std::string& text, const std::string& section, const std::string& key,
                         const std::string& deflt) {
  std::istringstream in(text);
  std::string line;
  bool inSection = false;
  const std::string wantSection = FoldCase(section), wantKey = FoldCase(key);
  while (std::getline(in, line)) {
    std::string t = Trim(line);
    if (t.empty() || t[0] == ';') continue;
    if (t[0] == '[') {
      size_t close = t.find(']');
      std::string name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      inSection = FoldCase(name) == wantSection;
      continue;
    }
    if (!inSection) continue;
    size_t eq = t.find('=');
    if (eq == std::string::npos) continue;
    if (FoldCase(Trim(t.substr(0, eq))) != wantKey) continue;
    std::string value = Trim(t.substr(eq + 1));
    if (value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                              (value.front() == '\'' && value.back() == '\'')))
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return deflt;
}

}  // namespace plat
