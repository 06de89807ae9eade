// SPDX-License-Identifier: GPL-3.0-or-later
// What each operating system supplies to the platform layer's common core,
// beyond the public calls it implements itself. Every name here is defined
// once per system, in the files named *_posix.cpp or *_win32.cpp; the build
// compiles the one set of its system.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <string>

namespace plat {

// The Windows directory when no TECLORA_CONFIG_DIR names one.
std::string SystemWindowsDirectory();
// A path this machine itself understands as written (a drive path that
// exists on Windows): MapPath leaves it alone.
bool IsNativePath(const std::string& path);
// One key of a settings file at a full path, as this system reads it.
std::string SystemProfileString(const std::string& section, const std::string& key,
                                const std::string& deflt, const std::string& path);
// Forgets whatever the system keeps of settings files already read.
void ResetProfileCache();
// The machine's registry (none outside Windows).
bool SystemRegistryQuery(RegistryRoot root, const std::string& key, const std::string& valueName,
                         uint32_t& type, std::string& data);
// This process's number, for the names of temporary files.
long ProcessNumber();
// The checks a build may carry to run as the process ends (the leak
// checker), since the process ends without the C library's exit.
void EndOfProcessChecks();

}  // namespace plat
