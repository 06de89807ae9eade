// SPDX-License-Identifier: GPL-3.0-or-later
#include "tts/charset.h"

#include "platform/cp1252.h"

namespace {

TCharSet Make(const std::string& members) {
  TCharSet s;
  for (char c : members) s.in[static_cast<unsigned char>(c)] = true;
  return s;
}

std::string Range(char from, char to) {
  std::string r;
  for (int c = static_cast<unsigned char>(from); c <= static_cast<unsigned char>(to); ++c)
    r += static_cast<char>(c);
  return r;
}

std::string Consonants() {
  return Range('B', 'D') + Range('F', 'H') + Range('J', 'N') + Range('P', 'T') + Range('V', 'Z') +
         Range('b', 'd') + Range('f', 'h') + Range('j', 'n') + Range('p', 't') + Range('v', 'z') +
         W("ÇÑçñ");
}

}  // namespace

const TCharSet TtsLetters =
    Make(Range('A', 'Z') + Range('a', 'z') + W("ÀÁÂÃÇÉÊÌÍÑÓÔÕÙÚÜàáâãçéêìíñóôõùúü"));
const TCharSet TtsKeptPunctuation = Make(" !(),.:;?");
const TCharSet TtsConsonants = Make(Consonants());
const TCharSet TtsVowels = Make(W("aeiouàáâãéêìíóôõùúüAEIOUÀÁÂÃÉÊÌÍÓÔÕÙÚÜ"));
const TCharSet TtsBackVowels = Make(W("AOaoÁÂÓÔáâóô"));
const TCharSet TtsFrontVowels = Make(W("EIeiÉÍéí"));
const TCharSet TtsPlainVowels = Make(W("aeiouwyü"));
const TCharSet TtsAccentVowels = Make(W("àáâãéêíóôõú"));

char TtsUpperChar(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char>(c - 32);
  switch (c) {
    case 0x9A: return static_cast<char>(0x8A);
    case 0x9C: return static_cast<char>(0x8C);
    case 0x9E: return static_cast<char>(0x8E);
    case 0xFF: return static_cast<char>(0x9F);
    default: return ch;
  }
}

char TtsLowerChar(char ch) {
  unsigned char c = static_cast<unsigned char>(ch);
  if (c >= 'A' && c <= 'Z') return static_cast<char>(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char>(c + 32);
  switch (c) {
    case 0x8A: return static_cast<char>(0x9A);
    case 0x8C: return static_cast<char>(0x9C);
    case 0x8E: return static_cast<char>(0x9E);
    case 0x9F: return static_cast<char>(0xFF);
    default: return ch;
  }
}

std::string TtsUpper(std::string s) {
  for (char& c : s) c = TtsUpperChar(c);
  return s;
}

std::string TtsLower(std::string s) {
  for (char& c : s) c = TtsLowerChar(c);
  return s;
}

std::string TtsTrim(const std::string& s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  size_t b = 0, e = s.size();
  while (b < e && blank(s[b])) ++b;
  while (e > b && blank(s[e - 1])) --e;
  return s.substr(b, e - b);
}
