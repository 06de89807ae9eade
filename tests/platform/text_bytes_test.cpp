// SPDX-License-Identifier: GPL-3.0-or-later
// The shared text and byte helpers: the three upper-casing rules differ
// exactly where their callers rely on it.
#include "platform/text_bytes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextBytes, CaseRules) {
  struct Case {
    std::string in, ascii, cp1252, shift;
  };
  const Case cases[] = {
      {"abc xyz AZ 09", "ABC XYZ AZ 09", "ABC XYZ AZ 09", "ABC XYZ AZ 09"},
      // à ç õ ú: only the Windows-1252 rules raise them.
      {"\xE0\xE7\xF5\xFA", "\xE0\xE7\xF5\xFA", "\xC0\xC7\xD5\xDA", "\xC0\xC7\xD5\xDA"},
      // ÷ and ÿ: the shift makes × and ß of them, the case rule ÷ and Ÿ.
      {"\xF7\xFF", "\xF7\xFF", "\xF7\x9F", "\xD7\xDF"},
      // š œ ž: small letters below 224 that only the case rule knows.
      {"\x9A\x9C\x9E", "\x9A\x9C\x9E", "\x8A\x8C\x8E", "\x9A\x9C\x9E"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(plat::Upper(c.in), c.ascii) << c.in;
    EXPECT_EQ(plat::Upper1252(c.in), c.cp1252) << c.in;
    EXPECT_EQ(plat::UpperShift(c.in), c.shift) << c.in;
  }
  EXPECT_EQ(plat::Lower(std::string("KORAVI.INI \xC0")), "koravi.ini \xC0");
  EXPECT_EQ(plat::Lower1252(std::string("\xC0\xC7\xD7\x8A\x9F")), "\xE0\xE7\xD7\x9A\xFF");
  for (int c = 0; c < 256; ++c) {
    const char ch = static_cast<char>(c);
    if (plat::Upper1252(ch) != ch) {
      EXPECT_EQ(plat::Lower1252(plat::Upper1252(ch)), ch) << c;
    }
  }
}

TEST(TextBytes, TrimAndLittleEndianFields) {
  EXPECT_EQ(plat::Trim(" \t a b \r\n"), "a b");
  EXPECT_EQ(plat::Trim(" \t\r\n"), "");
  EXPECT_EQ(plat::Trim(""), "");
  uint8_t b[6] = {};
  plat::PutLe16(b, 0xBEEF);
  plat::PutLe32(b + 2, 0xFEEDC0DE);
  EXPECT_EQ(b[0], 0xEF);
  EXPECT_EQ(b[5], 0xFE);
  EXPECT_EQ(plat::Le16(b), 0xBEEF);
  EXPECT_EQ(plat::Le32(b + 2), 0xFEEDC0DEu);
}

}  // namespace
