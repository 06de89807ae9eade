// SPDX-License-Identifier: GPL-3.0-or-later
// Libraries loaded while the program runs, on a POSIX system.
#include "platform/platform.h"

#include <string>

#include <dlfcn.h>

namespace plat {

LibraryHandle LoadLibrary(const std::string& file) {
  if (file.empty()) return nullptr;
  // Resolved at once, so a library lacking a function fails here or at its
  // lookup, never at a later call.
  return dlopen(MapPath(file).c_str(), RTLD_NOW | RTLD_LOCAL);
}

void* GetProcAddress(LibraryHandle library, const std::string& name) {
  return library ? dlsym(library, name.c_str()) : nullptr;
}

void FreeLibrary(LibraryHandle library) {
  if (library) dlclose(library);
}

}  // namespace plat
