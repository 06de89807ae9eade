// SPDX-License-Identifier: GPL-3.0-or-later
// Libraries loaded while the program runs, on a POSIX system.
#include "platform/platform.h"

#include "platform/cp1252.h"

#include <cstdlib>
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

namespace {
// The loader keeps its last error for the thread until asked twice: a
// thread that ends (the font thread) would otherwise leave it behind.
void ForgetLoaderError() {
  if (dlerror()) dlerror();
}
}  // namespace

std::string LoadSystemLibrary(const char* file, const char* overrideVariable,
                              std::initializer_list<SystemSymbol> symbols) {
  const char* env = overrideVariable ? std::getenv(overrideVariable) : nullptr;
  const std::string name = env && *env ? env : file;
  for (const SystemSymbol& s : symbols) *s.slot = nullptr;
  // Kept open for the rest of the run: its functions may be running on
  // threads of its own.
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();  // names the file
    const std::string told = why ? cp1252::FromUtf8(why) : name + W(": não pôde ser carregada");
    ForgetLoaderError();
    return told;
  }
  for (const SystemSymbol& s : symbols) {
    if (!(*s.slot = dlsym(handle, s.name))) {
      for (const SystemSymbol& t : symbols) *t.slot = nullptr;
      ForgetLoaderError();
      dlclose(handle);
      return name + W(": falta a função ") + s.name;
    }
  }
  return {};
}

}  // namespace plat
