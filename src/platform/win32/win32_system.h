// SPDX-License-Identifier: GPL-3.0-or-later
// The Windows backend's own rules for the system's command lines.
#pragma once

#include <string>

namespace plat::win32 {

// One argument quoted so that a program's command-line parser reads it back
// whole, blanks, quotes and backslashes included.
std::string QuotedArgument(const std::string& arg);

}  // namespace plat::win32
