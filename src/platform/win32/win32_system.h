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
// A path written the Windows way: kept when it exists on this machine, else
// found beside the program (drive_c\ for c:\) or under TECLORA_DRIVES.
std::string MapDrivePath(const std::string& path);

}  // namespace plat::win32
