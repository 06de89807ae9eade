// SPDX-License-Identifier: GPL-3.0-or-later
// Libraries loaded while the program runs, on Windows.
#include "platform/win32_api.h"

#include "platform/platform.h"

#include <string>

namespace plat {

LibraryHandle LoadLibrary(const std::string& file) {
  if (file.empty()) return nullptr;
  // No error box for a missing or broken library: the caller falls back.
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE m = LoadLibraryA(MapPath(file).c_str());
  SetErrorMode(old);
  return reinterpret_cast<LibraryHandle>(m);
}

void* GetProcAddress(LibraryHandle library, const std::string& name) {
  if (!library) return nullptr;
  return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), name.c_str()));
}

void FreeLibrary(LibraryHandle library) {
  if (library) ::FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace plat
