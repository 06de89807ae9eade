// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/win32/win32_system.h"

#include <string>

namespace plat::win32 {

std::string QuotedArgument(const std::string& arg) {
  std::string out = "\"";
  size_t slashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped.
    if (c == '"') out.append(slashes * 2 + 1, '\\');
    else out.append(slashes, '\\');
    slashes = 0;
    out += c;
  }
  // Before the closing quote too.
  out.append(slashes * 2, '\\');
  return out + "\"";
}

}  // namespace plat::win32
