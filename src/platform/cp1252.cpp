// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/cp1252.h"

namespace cp1252 {

namespace {
// 0x80..0x9F; the rest of the page is Latin-1.
const uint16_t kHigh[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
}  // namespace

// The five bytes the page leaves undefined, such as 0x81, come out as U+FFFD.
uint32_t ToUnicode(uint8_t c) {
  if (c >= 0x80 && c <= 0x9F) return kHigh[c - 0x80];
  return c;
}

// Searches kHigh backwards: U+2019 is entry 18, so it gives 0x92. U+FFFD is excluded, as it only
// marks holes in the table and would otherwise come back as 0x81. Returns -1 for what the page
// lacks.
int FromUnicode(uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i)
    if (kHigh[i] == cp && cp != 0xFFFD) return 0x80 + i;
  return -1;
}

// Never fails: a character outside the page or a malformed byte becomes '?'.
std::string FromUtf8(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    uint8_t b = static_cast<uint8_t>(utf8[i]);
    uint32_t cp;
    size_t len;
    if (b < 0x80) { cp = b; len = 1; }
    else if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; len = 2; }
    else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; len = 3; }
    else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; len = 4; }
    else { out += '?'; ++i; continue; }
    // A sequence cut off by the end of the text gives one '?' for all its remaining bytes.
    if (i + len > utf8.size()) { out += '?'; break; }
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      uint8_t c = static_cast<uint8_t>(utf8[i + k]);
      if ((c & 0xC0) != 0x80) { ok = false; break; }
      cp = (cp << 6) | (c & 0x3F);
    }
    // Steps over the lead byte only, so that the byte which broke the sequence is read afresh: E2
    // 41 42 gives "?AB".
    if (!ok) { out += '?'; ++i; continue; }
    int v = FromUnicode(cp);
    out += v < 0 ? '?' : static_cast<char>(v);
    i += len;
  }
  return out;
}

// Pure ASCII and empty text give false, as both readings agree there. One malformed sequence
// anywhere rules UTF-8 out.
bool LooksLikeUtf8(const std::string& bytes) {
  bool beyondAscii = false;
  for (size_t i = 0; i < bytes.size();) {
    const uint8_t b = static_cast<uint8_t>(bytes[i]);
    size_t len = 0;
    uint32_t cp = 0;
    if (b < 0x80) {
      ++i;
      continue;
    }
    // C0 and C1 are left out because they could only begin overlong forms.
    if (b >= 0xC2 && b <= 0xDF) { len = 2; cp = b & 0x1F; }
    else if ((b & 0xF0) == 0xE0) { len = 3; cp = b & 0x0F; }
    else if (b >= 0xF0 && b <= 0xF4) { len = 4; cp = b & 0x07; }
    else return false;
    if (i + len > bytes.size()) return false;
    for (size_t k = 1; k < len; ++k) {
      const uint8_t c = static_cast<uint8_t>(bytes[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Overlong forms, surrogates and code points past Unicode are no UTF-8.
    if ((len == 3 && cp < 0x800) || (cp >= 0xD800 && cp <= 0xDFFF) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    beyondAscii = true;
    i += len;
  }
  return beyondAscii;
}

// The byte order mark is dropped before converting, since U+FEFF is not in the page and would show
// as a leading '?'.
std::string FromFileText(const std::string& bytes) {
  if (!LooksLikeUtf8(bytes)) return bytes;
  const bool mark = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  return FromUtf8(mark ? bytes.substr(3) : bytes);
}

// Three bytes are enough, as ToUnicode gives nothing above U+FFFF: 0x80 becomes U+20AC, written E2
// 82 AC.
std::string ToUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size() * 2);
  for (char ch : text) {
    uint32_t cp = ToUnicode(static_cast<uint8_t>(ch));
    if (cp < 0x80) out += static_cast<char>(cp);
    else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return out;
}

}  // namespace cp1252
