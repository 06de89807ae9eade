// SPDX-License-Identifier: GPL-3.0-or-later
// A POSIX system has no registry: every query finds nothing.
#include "platform/platform.h"
#include "platform/system.h"

#include <string>

namespace plat {

bool SystemRegistryQuery(RegistryRoot, const std::string&, const std::string&, uint32_t&, std::string&) {
  return false;
}

}  // namespace plat
