// SPDX-License-Identifier: GPL-3.0-or-later
// The operating system's own services that the common part of the platform
// layer uses on Windows: libraries, the program's file, the registry,
// private-profile settings and the real Windows folder.
#pragma once

#include "platform/platform.h"

#include <string>

namespace plat::win32 {

LibraryHandle LoadLibraryFile(const std::string& file);
void* ProcAddress(LibraryHandle library, const std::string& name);
void FreeLibraryHandle(LibraryHandle library);
std::string ModuleFile();
std::string WindowsFolder();
// GetPrivateProfileStringA on a full path.
std::string ProfileString(const std::string& section, const std::string& key,
                          const std::string& deflt, const std::string& path);
bool RegistryQuery(RegistryRoot root, const std::string& key, const std::string& valueName,
                   uint32_t& type, std::string& data);
// A drive path that exists on this machine (or whose folder does), with no TECLORA_DRIVES set:
// then it is used as it is, else it is found beside the program
// (drive_c\ for c:\) as on other systems.
bool RealPathExists(const std::string& path);

// One argument quoted so that a program's command-line parser reads it back
// whole, blanks, quotes and backslashes included.
std::string QuotedArgument(const std::string& arg);

}  // namespace plat::win32
