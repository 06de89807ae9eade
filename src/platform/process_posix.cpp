// SPDX-License-Identifier: GPL-3.0-or-later
// The running process on a POSIX system: its file, its number, its end.
#include "platform/platform.h"
#include "platform/system.h"

#include <string>

#include <unistd.h>

// Present only in a build with the leak checker.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace plat {

std::string ModuleFileName() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "teclora";
  return std::string(buf, static_cast<size_t>(n));
}

long ProcessNumber() { return static_cast<long>(::getpid()); }

// The process ends without the C library's exit, so a leak checker built
// in would never run: run it here.
void EndOfProcessChecks() {
  if (__lsan_do_leak_check) __lsan_do_leak_check();
}

}  // namespace plat
