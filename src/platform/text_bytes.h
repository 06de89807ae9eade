// SPDX-License-Identifier: GPL-3.0-or-later
// Small helpers on byte strings and little-endian fields, shared by every
// layer. Texts are Windows-1252 bytes.
#pragma once

#include <cstdint>
#include <string>

namespace plat {

uint16_t Le16(const uint8_t* p);
uint32_t Le32(const uint8_t* p);
void PutLe16(uint8_t* p, uint16_t v);
void PutLe32(uint8_t* p, uint32_t v);

// A..Z and a..z only: names, keys and file names, never accented letters.
char Upper(char c);
char Lower(char c);
std::string Upper(std::string s);
std::string Lower(std::string s);

// Windows-1252 case: the accented letters, Š Œ Ž Ÿ too; × and ÷ stay.
char Upper1252(char c);
char Lower1252(char c);
std::string Upper1252(std::string s);
std::string Lower1252(std::string s);

// a..z, and every code from 224 up lowered by 32 (so ÷ becomes × and ÿ
// becomes ß): the speech core's own rule, older than the one above and
// kept where texts are compared by it.
char UpperShift(char c);
std::string UpperShift(std::string s);

// Without the blanks (space, tab, CR, LF) at either end.
std::string Trim(const std::string& s);

}  // namespace plat
