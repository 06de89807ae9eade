// SPDX-License-Identifier: GPL-3.0-or-later
// The running process on Windows: its file, its number, its end.
#include "platform/win32_api.h"

#include "platform/platform.h"
#include "platform/system.h"

#include <string>

#include <process.h>

namespace plat {

std::string ModuleFileName() {
  char buf[MAX_PATH * 4];
  DWORD n = GetModuleFileNameA(nullptr, buf, sizeof buf);
  if (n == 0 || n >= sizeof buf) return "teclora.exe";
  return std::string(buf, n);
}

long ProcessNumber() { return static_cast<long>(_getpid()); }

// No leak checker is built in here.
void EndOfProcessChecks() {}

}  // namespace plat
