// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/text_bytes.h"

namespace plat {

// Reads and writes little-endian integers a byte at a time, changes letter case by three separate
// rules and trims blanks. Building the integers from shifted bytes makes them independent of the
// machine's byte order and alignment. The string versions take their text by value, change that
// copy through the character version and return it, so the length stays the same.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

uint32_t Le32(const uint8_t* p) {
  // Widened before the shift: as an int, a byte of 0x80 or more shifted by 24 would reach the sign
  // bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}

void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

std::string Upper(std::string s) {
  for (char& c : s) c = Upper(c);
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = Lower(c);
  return s;
}

char Upper1252(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  // Small letters here lie 32 above their capitals, so 0xE9 becomes 0xC9.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
  // These pairs lie outside that block and need their own entries.
  switch (c) {
    case 0x9A: return static_cast<char>(0x8A);
    case 0x9C: return static_cast<char>(0x8C);
    case 0x9E: return static_cast<char>(0x8E);
    case 0xFF: return static_cast<char>(0x9F);
    default: return ch;
  }
}

char Lower1252(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
  // 0xDF (ß) is left out of the range: it has no capital in this code page.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char>(c + 32);
  switch (c) {
    case 0x8A: return static_cast<char>(0x9A);
    case 0x8C: return static_cast<char>(0x9C);
    case 0x8E: return static_cast<char>(0x9E);
    case 0x9F: return static_cast<char>(0xFF);
    default: return ch;
  }
}

std::string Upper1252(std::string s) {
  for (char& c : s) c = Upper1252(c);
  return s;
}

std::string Lower1252(std::string s) {
  for (char& c : s) c = Lower1252(c);
  return s;
}

char UpperShift(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  // 0x9A, which Upper1252 turns into 0x8A, stays as it is here.
  if ((c >= 'a' && c <= 'z') || c >= 224) return static_cast<char>(c - 32);
  return ch;
}

std::string UpperShift(std::string s) {
  for (char& c : s) c = UpperShift(c);
  return s;
}

std::string Trim(const std::string& s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // The kept text is the half-open range from b to e; a text of blanks alone ends with b equal to
  // e and gives an empty string.
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

}  // namespace plat
