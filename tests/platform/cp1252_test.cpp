// SPDX-License-Identifier: GPL-3.0-or-later
// The code page every text of the program is in: its table beyond ASCII,
// conversions both ways, and how a text file's bytes are taken.
#include "platform/cp1252.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// 0x80..0x9F as the code page defines them (0 where it defines nothing);
// from 0xA0 on a byte is its own code point.
const uint32_t HighTable[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

TEST(Cp1252, EveryByteHasItsCodePointAndComesBack) {
  for (int b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const bool plain = b < 0x80 || b >= 0xA0;
    const uint32_t want = plain ? static_cast<uint32_t>(b) : HighTable[b - 0x80];
    const bool defined = plain || want != 0;
    EXPECT_EQ(cp1252::ToUnicode(static_cast<uint8_t>(b)), defined ? want : 0xFFFDu);
    if (defined) {
      EXPECT_EQ(cp1252::FromUnicode(want), b);
      const std::string one(1, static_cast<char>(b));
      EXPECT_EQ(cp1252::FromUtf8(cp1252::ToUtf8(one)), one);
    }
  }
  EXPECT_EQ(cp1252::FromUtf8("€ ação"), std::string("\x80 a\xE7\xE3o"));
  // What the code page lacks becomes a question mark.
  EXPECT_EQ(cp1252::FromUtf8("\xE2\x82\xAD"), "?");  // U+20AD
  EXPECT_EQ(cp1252::FromUnicode(0x20AD), -1);
}

TEST(Cp1252, AFileIsTakenAsUtf8OnlyWhenItIsUtf8) {
  struct Case {
    const char* bytes;
    bool utf8;
    const char* text;  // as the program reads it
  };
  const Case cases[] = {
      {"a\xC3\xA7\xC3\xA3o\r\n", true, "a\xE7\xE3o\r\n"},             // UTF-8, what editors save
      {"\xEF\xBB\xBF" "casa\r\n", true, "casa\r\n"},                   // its byte order mark dropped
      {"\xE2\x82\xAC 5", true, "\x80 5"},                              // the euro sign
      {"a\xE7\xE3o\r\n", false, "a\xE7\xE3o\r\n"},                     // Windows-1252 stays
      {"casa\r\n", false, "casa\r\n"},                                 // ASCII is both
      {"\xC3\xA7\xE7", false, "\xC3\xA7\xE7"},                         // a stray byte: not UTF-8
      {"\xC0\xAF", false, "\xC0\xAF"},                                 // an overlong form
      {"\xED\xA0\x80", false, "\xED\xA0\x80"},                         // a surrogate
      {"\xC3", false, "\xC3"},                                         // cut short
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(cp1252::LooksLikeUtf8(c.bytes), c.utf8);
    EXPECT_EQ(cp1252::FromFileText(c.bytes), c.text);
  }
}

}  // namespace
