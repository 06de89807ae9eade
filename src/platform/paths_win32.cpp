// SPDX-License-Identifier: GPL-3.0-or-later
// Where things are on Windows.
#include "platform/win32_api.h"

#include "platform/core.h"
#include "platform/platform.h"
#include "platform/system.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace plat {

std::string UserDataDirectory() {
  const char* appData = std::getenv("APPDATA");
  return appData && *appData ? std::string(appData) + "\\teclora" : std::string();
}

std::string SystemWindowsDirectory() {
  namespace fs = std::filesystem;
  char buf[MAX_PATH * 4];
  UINT n = GetWindowsDirectoryA(buf, sizeof buf);
  const std::string real = (n == 0 || n >= sizeof buf) ? std::string("C:\\WINDOWS") : std::string(buf, n);
  // The settings a user put in the Windows folder, else those shipped
  // beside the program (drive_c\windows\ in the unpacked zip).
  std::error_code ec;
  if (fs::exists(real + "\\KORAVI.INI", ec)) return real;
  std::string exe = ModuleFileName();
  size_t slash = exe.find_last_of("\\/");
  const std::string shipped =
      (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "\\drive_c\\windows";
  return fs::is_directory(shipped, ec) ? shipped : real;
}

// A drive path that exists on this machine (or whose folder does, for a
// file about to be written), with no TECLORA_DRIVES set: then it is used as
// it is, else it is found beside the program (drive_c\ for c:\) as on other
// systems.
bool IsNativePath(const std::string& path) {
  const char* env = std::getenv("TECLORA_DRIVES");
  if (env && *env) return false;
  const bool drive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  std::error_code ec;
  if (!drive) return false;
  const std::filesystem::path p(path);
  return std::filesystem::exists(p, ec) || (p.has_parent_path() && p.parent_path() != p.root_path() &&
                                            std::filesystem::is_directory(p.parent_path(), ec));
}

}  // namespace plat
