// SPDX-License-Identifier: GPL-3.0-or-later
#include "tts/charset.h"

#include "platform/cp1252.h"
#include "platform/text_bytes.h"

#include <utility>

namespace {

// Builds a 256-entry table, one flag per byte value. The cast to unsigned char keeps accented
// letters, whose bytes lie above 127, from becoming negative indexes; a letter listed twice merely
// sets its flag again.
TCharSet Make(const std::string& members) {
  TCharSet s;
  for (char c : members) s.in[static_cast<unsigned char>(c)] = true;
  return s;
}

std::string Range(char from, char to) {
  std::string r;
  // The counter is an int so that a range ending at byte 255 still finishes; a char would wrap
  // before passing the limit.
  for (int c = static_cast<unsigned char>(from); c <= static_cast<unsigned char>(to); ++c)
    r += static_cast<char>(c);
  return r;
}

std::string Consonants() {
  // The ranges step over A, E, I, O and U, while W and Y stay in as part of V to Z.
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
// The w and y here are in TtsConsonants too, so being in one class does not rule out the other.
const TCharSet TtsPlainVowels = Make(W("aeiouwyü"));
const TCharSet TtsAccentVowels = Make(W("àáâãéêíóôõú"));

// The engine's names for the shared Windows-1252 case rules.
char TtsUpperChar(char ch) { return plat::Upper1252(ch); }
char TtsLowerChar(char ch) { return plat::Lower1252(ch); }
std::string TtsUpper(std::string s) { return plat::Upper1252(std::move(s)); }
std::string TtsLower(std::string s) { return plat::Lower1252(std::move(s)); }
std::string TtsTrim(const std::string& s) { return plat::Trim(s); }
