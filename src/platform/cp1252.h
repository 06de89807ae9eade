// SPDX-License-Identifier: GPL-3.0-or-later
// Windows-1252 is the text encoding of the whole program. UTF-8 appears only
// at the edges (source literals, drawing, clipboard, key files, terminals).
#pragma once

#include <cstdint>
#include <string>

namespace cp1252 {

// UTF-8 to Windows-1252. Characters that the code page lacks become '?'.
std::string FromUtf8(const std::string& utf8);
// Windows-1252 to UTF-8. The five unassigned codes map to U+FFFD.
std::string ToUtf8(const std::string& text);
// True when the bytes are well-formed UTF-8 holding at least one character
// beyond ASCII (a byte order mark counts): what today's editors save.
bool LooksLikeUtf8(const std::string& bytes);
// A text file's bytes as the program's text: a file that looks like UTF-8 is
// converted (its byte order mark dropped), any other is Windows-1252 already.
std::string FromFileText(const std::string& bytes);
// The Unicode code point of one Windows-1252 byte (0xFFFD if unassigned).
uint32_t ToUnicode(uint8_t c);
// The Windows-1252 byte for a code point, or -1 when there is none.
int FromUnicode(uint32_t cp);

}  // namespace cp1252

// For Portuguese literals in the source: W("fácil") is the Windows-1252 text.
inline std::string W(const char* utf8) { return cp1252::FromUtf8(utf8); }
