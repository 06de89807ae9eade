// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows registry, read only.
#include "platform/win32_api.h"

#include "platform/platform.h"
#include "platform/system.h"

#include <string>

namespace plat {

// Reads one value by asking first for its size and then for its bytes, and leaves type and data
// untouched on failure.
bool SystemRegistryQuery(RegistryRoot root, const std::string& key, const std::string& valueName,
                         uint32_t& type, std::string& data) {
  HKEY base = root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  HKEY k = nullptr;
  if (RegOpenKeyExA(base, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD t = 0, size = 0;
  const char* name = valueName.empty() ? nullptr : valueName.c_str();
  // Without a buffer the call reports only type and size.
  bool ok = RegQueryValueExA(k, name, nullptr, &t, nullptr, &size) == ERROR_SUCCESS;
  std::string bytes(size, '\0');
  if (ok && size > 0)
    ok = RegQueryValueExA(k, name, nullptr, &t, reinterpret_cast<BYTE*>(bytes.data()), &size) ==
         ERROR_SUCCESS;
  RegCloseKey(k);
  if (!ok) return false;
  bytes.resize(size);
  // The stored size may count the ending zero: "ab" held as 3 bytes comes back as 2, while text
  // stored without one stays whole.
  if ((t == REG_SZ || t == REG_EXPAND_SZ) && !bytes.empty() && bytes.back() == '\0') bytes.pop_back();
  type = t;
  data = bytes;
  return true;
}

}  // namespace plat
