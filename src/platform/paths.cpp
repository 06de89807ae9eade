// SPDX-License-Identifier: GPL-3.0-or-later
// Where things are: the program's and the user's folders, the Windows
// directory, and paths written the Windows way mapped to this machine.
#include "platform/core.h"
#include "platform/platform.h"
#include "platform/text_bytes.h"
#include "platform/system.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace plat {

namespace {

std::string ExeDir() {
  std::string exe = ModuleFileName();
  size_t slash = exe.find_last_of("/\\");
  return slash == std::string::npos ? std::string(".") : exe.substr(0, slash);
}

}  // namespace

// Finds an existing path ignoring the case of each component, as the
// paths in settings files were written for a case-blind file system.
std::string ResolveCaseBlind(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (path.empty() || fs::exists(path, ec)) return path;
  bool absolute = path[0] == '/';
  std::string cur = absolute ? "/" : ".";
  size_t pos = absolute ? 1 : 0;
  std::string out = absolute ? "" : "";
  bool first = true;
  while (pos <= path.size()) {
    size_t next = path.find('/', pos);
    if (next == std::string::npos) next = path.size();
    std::string part = path.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty()) {
      if (next == path.size()) break;
      continue;
    }
    std::string chosen = part;
    fs::path candidate = fs::path(cur) / part;
    if (!fs::exists(candidate, ec)) {
      for (const auto& entry : fs::directory_iterator(cur, ec)) {
        std::string name = entry.path().filename().string();
        if (Lower(name) == Lower(part)) {
          chosen = name;
          break;
        }
      }
    }
    cur = (fs::path(cur) / chosen).string();
    out += (first && !absolute) ? chosen : "/" + chosen;
    first = false;
    if (next == path.size()) break;
  }
  if (path.back() == '/') out += "/";
  return out;
}

std::string CurrentDirectory() {
  std::error_code ec;
  auto p = std::filesystem::current_path(ec);
  return ec ? std::string(".") : p.string();
}

std::string DataDirectory() {
  // Found once: the program does not move while it runs.
  static const std::string dir = [] {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = ExeDir();
    if (fs::is_directory(exe / "drive_c", ec)) return exe.string();
    const fs::path installed = (exe / ".." / "share" / "teclora").lexically_normal();
    if (fs::is_directory(installed, ec)) return installed.string();
    return exe.string();
  }();
  return dir;
}

std::string UserConfigDirectory() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/teclora";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/.config/teclora";
  return std::string();
}

std::string WindowsDirectory() {
  const char* env = std::getenv("TECLORA_CONFIG_DIR");
  if (env && *env) return env;
  return SystemWindowsDirectory();
}

std::string MapPath(const std::string& path) {
  // A path that exists on this machine is taken as it stands.
  if (IsNativePath(path)) return path;
  std::string p = path;
  bool windowsStyle = p.find('\\') != std::string::npos ||
                      (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':');
  if (!windowsStyle) return p;
  // A rooted path without a drive (\kvsys\...) is on the current
  // drive, which is always c: here.
  if (p[0] == '\\' && !(p.size() > 1 && p[1] == '\\')) p = "c:" + p;
  std::replace(p.begin(), p.end(), '\\', '/');
  if (p.size() >= 2 && std::isalpha(static_cast<unsigned char>(p[0])) && p[1] == ':') {
    // Every drive lives under one root: $TECLORA_DRIVES/<letter>, by default
    // the shipped data's folder (drive_c for c:).
    const char* env = std::getenv("TECLORA_DRIVES");
    std::string root = (env && *env) ? std::string(env) : DataDirectory();
    std::string rest = p.substr(2);
    if (!rest.empty() && rest[0] != '/') rest = "/" + rest;
    p = root + "/drive_" + static_cast<char>(std::tolower(static_cast<unsigned char>(p[0]))) + rest;
  }
  return ResolveCaseBlind(p);
}

}  // namespace plat
