// SPDX-License-Identifier: GPL-3.0-or-later
// Settings files on Windows: the system's own private-profile reader.
#include "platform/win32_api.h"

#include "platform/core.h"
#include "platform/platform.h"
#include "platform/system.h"

#include <string>

namespace plat {

// The system reads the file afresh each time: nothing is kept.
void ResetProfileCache() {}

std::string SystemProfileString(const std::string& section, const std::string& key,
                                const std::string& deflt, const std::string& path) {
  std::string value(4096, '\0');
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), deflt.c_str(), value.data(),
                                     static_cast<DWORD>(value.size()), path.c_str());
  value.resize(n);
  return value;
}

}  // namespace plat
