// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win32_api.h"

#include "platform/win32/win32_system.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace plat::win32 {

LibraryHandle LoadLibraryFile(const std::string& file) {
  if (file.empty()) return nullptr;
  // No error box for a missing or broken library: the caller falls back.
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE m = LoadLibraryA(MapPath(file).c_str());
  SetErrorMode(old);
  return reinterpret_cast<LibraryHandle>(m);
}

void* ProcAddress(LibraryHandle library, const std::string& name) {
  if (!library) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name.c_str()));
}

void FreeLibraryHandle(LibraryHandle library) {
  if (library) ::FreeLibrary(static_cast<HMODULE>(library));
}

std::string ModuleFile() {
  char buf[MAX_PATH * 4];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  if (n == 0 || n >= sizeof buf) return "teclora.exe";
  return std::string(buf, n);
}

std::string WindowsFolder() {
  namespace fs = std::filesystem;
  char buf[MAX_PATH * 4];
  UINT n = GetWindowsDirectoryA(buf, sizeof buf);
  const std::string real = (n == 0 || n >= sizeof buf) ? std::string("C:\\WINDOWS") : std::string(buf, n);
  // The settings a user put in the Windows folder, else those shipped
  // beside the program (drive_c\windows\ in the unpacked zip).
  std::error_code ec;
  if (fs::exists(real + "\\KORAVI.INI", ec)) return real;
  std::string exe = ModuleFile();
  size_t slash = exe.find_last_of("\\/");
  const std::string shipped =
      (slash == std::string::npos ? std::string(".") : exe.substr(0, slash)) + "\\drive_c\\windows";
  return fs::is_directory(shipped, ec) ? shipped : real;
}

std::string ProfileString(const std::string& section, const std::string& key,
                          const std::string& deflt, const std::string& path) {
  std::string value(4096, '\0');
  DWORD n = GetPrivateProfileStringA(section.c_str(), key.c_str(), deflt.c_str(), value.data(),
                                     static_cast<DWORD>(value.size()), path.c_str());
  value.resize(n);
  return value;
}

bool RegistryQuery(RegistryRoot root, const std::string& key, const std::string& valueName,
                   uint32_t& type, std::string& data) {
  HKEY base = root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  HKEY k = nullptr;
  if (RegOpenKeyExA(base, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
  DWORD t = 0, size = 0;
  const char* name = valueName.empty() ? nullptr : valueName.c_str();
  bool ok = RegQueryValueExA(k, name, nullptr, &t, nullptr, &size) == ERROR_SUCCESS;
  std::string bytes(size, '\0');
  if (ok && size > 0)
    ok = RegQueryValueExA(k, name, nullptr, &t, reinterpret_cast<BYTE*>(bytes.data()), &size) ==
         ERROR_SUCCESS;
  RegCloseKey(k);
  if (!ok) return false;
  bytes.resize(size);
  if ((t == REG_SZ || t == REG_EXPAND_SZ) && !bytes.empty() && bytes.back() == '\0') bytes.pop_back();
  type = t;
  data = bytes;
  return true;
}

bool RealPathExists(const std::string& path) {
  const char* env = std::getenv("TECLORA_DRIVES");
  if (env && *env) return false;
  const bool drive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
  std::error_code ec;
  if (!drive) return false;
  // A file about to be written: its folder exists.
  const std::filesystem::path p(path);
  return std::filesystem::exists(p, ec) || (p.has_parent_path() && p.parent_path() != p.root_path() &&
                                            std::filesystem::is_directory(p.parent_path(), ec));
}

std::string QuotedArgument(const std::string& arg) {
  std::string out = "\"";
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    if (c == '"') out.append(slashes * 2 + 1, '\\');
    else out.append(slashes, '\\');
    slashes = 0;
    out += c;
  }
  // Before the closing quote too.
  out.append(slashes * 2, '\\');
  return out + "\"";
}

}  // namespace plat::win32
