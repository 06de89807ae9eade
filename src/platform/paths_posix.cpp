// SPDX-License-Identifier: GPL-3.0-or-later
// Where things are on a POSIX system.
#include "platform/core.h"
#include "platform/platform.h"
#include "platform/system.h"

#include <cstdlib>
#include <filesystem>
#include <string>

namespace plat {

namespace {
// $variable/teclora, else ~/underHome/teclora; a relative $variable is to be
// ignored, as a relative XDG_CONFIG_HOME is.
std::string XdgFolder(const char* variable, const char* underHome) {
  const char* xdg = std::getenv(variable);
  if (xdg && *xdg == '/') return std::string(xdg) + "/teclora";
  const char* home = std::getenv("HOME");
  if (home && *home) return std::string(home) + "/" + underHome + "/teclora";
  return std::string();
}
}  // namespace

std::string UserDataDirectory() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }

std::string UserCacheDirectory() { return XdgFolder("XDG_CACHE_HOME", ".cache"); }

std::string SystemWindowsDirectory() {
  const std::string user = UserConfigDirectory();
  std::error_code ec;
  // Asked on every settings read: a missing folder is found out with one look.
  if (!user.empty() && std::filesystem::is_directory(user, ec) &&
      std::filesystem::is_regular_file(ResolveCaseBlind(user + "/KORAVI.INI"), ec))
    return user;
  return DataDirectory() + "/drive_c/windows";
}

// Windows paths are never this system's own.
bool IsNativePath(const std::string&) { return false; }

}  // namespace plat
