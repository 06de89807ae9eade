// SPDX-License-Identifier: GPL-3.0-or-later
#include "tts/normalise.h"

#include <vector>

#include "platform/cp1252.h"
#include "tts/charset.h"
#include "tts/text_file.h"

namespace {

// Rewrites raw text as Portuguese words, reading from left to right with an index that ReadNumber
// and ReadWord move past what they consume. NormaliseText chooses a branch by the current
// character: digits go to ReadNumber, letters to ReadWord, and what no branch claims is spoken by
// CharacterName. ReadNumber hands its value to CardinalToWords or OrdinalToWords.
// LoadAbbreviations fills the table in State that FindAbbreviation searches; until then no
// abbreviation is expanded. The accented word tables pass through W before they join the text,
// which is handled as Windows-1252.
struct TAbbreviation {
  std::string abbreviation;  // upper case
  std::string expansion;
};

constexpr size_t MaxAbbreviations = 2000;
constexpr size_t MaxExpansion = 999;
struct TState {
  std::vector<TAbbreviation> Abbreviations;
};
TState State;

const char* const Units[10] = {"zero", "um", "dois", "três", "quatro",
                               "cinco", "seis", "sete", "oito", "nove"};
const char* const Teens[10] = {"dez", "onze", "doze", "treze", "quatorze",
                               "quinze", "dezesseis", "dezessete", "dezoito", "dezenove"};
// The first two stay empty: GroupWords takes a tens digit of 1 from Teens and skips 0.
const char* const Tens[10] = {"", "", "vinte", "trinta", "quarenta",
                              "cinqüenta", "sessenta", "setenta", "oitenta", "noventa"};
const char* const Hundreds[10] = {"", "cento", "duzentos", "trezentos", "quatrocentos",
                                  "quinhentos", "seiscentos", "setecentos", "oitocentos",
                                  "novecentos"};
// Ordered from trillions down to units, like the groups in CardinalToWords. The trailing blank
// separates a group from the next, and the empty last entry marks the units, which have no scale
// name.
const char* const GroupSingular[5] = {"trilhão ", "bilhão ", "milhão ", "mil ", ""};
const char* const GroupPlural[5] = {"trilhões ", "bilhões ", "milhões ", "mil ", ""};
const char* const OrdinalUnits[10] = {"", "primeiro", "segundo", "terceiro", "quarto",
                                      "quinto", "sexto", "sétimo", "oitavo", "nono"};
const char* const OrdinalTens[10] = {"", "décimo", "vigésimo", "trigésimo", "quadragésimo",
                                     "quinquagésimo", "sexagésimo", "septuagésimo",
                                     "octagésimo", "nonagésimo"};
const char* const OrdinalHundreds[10] = {"", "centésimo", "ducentésimo", "tricentésimo",
                                         "quadrigentésimo", "quingentésimo", "seiscentésimo",
                                         "septigentésimo", "octigentésimo", "nongentésimo"};

// Names of 0x20..0x7E.
const char* const AsciiNames[95] = {
    "espaço", "exclamação", "aspas", "sustenido", "cifrão", "porcento", "é comercial",
    "apóstrofo", "abre parênteses", "fecha parênteses", "asterisco", "mais", "vírgula",
    "traço", "ponto", "barra", "zéro", "um", "dois", "três", "quatro", "cinco", "seis",
    "séte", "oito", "nóve", "dois pontos", "ponto e vírgula", "menor que", "igual",
    "maior que", "interrogação", "arrôba", "a", "bê", " sê", " dê", "é", "éfe", "jê",
    "agá", "i", "jóta", "cá", "éle", "ême", "êne", "ó", "pê", "quê", "érre", "ésse", "tê",
    "u", "vê", "dábliu", "xis", "ípsilon", "zê", "abre colchete", "barra invertida",
    "fecha colchete", "circunflexo", "sublinhado", "crase", "a", "bê", " sê", " dê", "é",
    "éfe", "jê", "agá", "i", "jota", "cá", "éle", "ême", "ene", "ó", "pê", "quê", "érre",
    "ésse", "tê", "u", "vê", "dábliu", "xis", "ípsilon", "zê", "abre chave",
    "barra vertical", "fecha chave", "til"};
// Names of 0xA1..0xBF.
const char* const SymbolNames[31] = {
    "exclamação reversa", "centavos de dólar", "libras", "símbolo de moeda", "iene",
    "barra interrompida", "parágrafo", "trema", "copyright", "ordinal feminino",
    "Aspas angulares esquerdas", "negação", "hífen", "Marca registrada", "mácron", "grau",
    "mais ou menos", "elevado ao quadrado", "elevado ao cubo", "acento agudo", "mi", "pi",
    "ponto no meio", "cedilha", "expoente um", "ordinal masculino",
    "aspas angulares direitas", "um quarto", "um meio", "três quartos",
    "interrogação reversa"};
// Names of 0xC0..0xDC.
const char* const AccentedNames[29] = {
    "A grave", "A agudo", "A circunflexo", "A com til", "A com trema", "A bola", "A É",
    "Cê cedilha", "É grave", "É agudo", "É circunflexo", "É com trema", "I grave",
    "I agudo", "I circunflexo", "I com trema", "Dê cortado", "N com til", "Ó grave",
    "Ó agudo", "Ó circunflexo", "Ó com til", "Ó tremado", "vezes", "Ó cortado", "U grave",
    "U agudo", "U circunflexo", "U com trema"};

// Words for 0 to 999, not yet converted, since CardinalToWords passes the whole result through W.
// 0 gives an empty string so that the group is left out; 342 gives "trezentos e quarenta e dois".
std::string GroupWords(int group) {
  int h = group / 100, t = group / 10 % 10, u = group % 10;
  if (group == 0) return "";
  if (group == 100) return "cem";
  std::string w;
  if (h != 0) {
    w += Hundreds[h];
    if (group % 100 != 0) w += " e ";
  }
  if (t == 1) {
    w += Teens[u];
  } else {
    if (t != 0) {
      w += Tens[t];
      if (u != 0) w += " e ";
    }
    if (u != 0) w += Units[u];
  }
  return w;
}

// Reading past the end gives a null character, so callers can look ahead without checking the
// length.
char At(const std::string& s, size_t i) { return i < s.size() ? s[i] : '\0'; }

bool IsBlankOrEnd(const std::string& s, size_t i) {
  char c = At(s, i);
  return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A period that closes a sentence rather than joining two pieces of a name.
bool PeriodEndsText(const std::string& s, size_t i) {
  if (IsBlankOrEnd(s, i)) return true;
  char c = At(s, i);
  // 0xBB is the closing angle quote in Windows-1252; a period just before a closing quote still
  // ends the sentence.
  return TtsKeptPunctuation.Has(c) || c == '"' || c == '\'' ||
         static_cast<unsigned char>(c) == 0xBB;
}

// Reads one number at text[i]; returns its words (without trailing blank).
std::string ReadNumber(const std::string& text, size_t& i) {
  uint64_t value = 0;
  while (i < text.size()) {
    char c = text[i];
    if (IsTtsDigit(c)) {
      uint64_t next = value * 10 + static_cast<uint64_t>(c - '0');
      // The digit that would pass 999999999 stays unread and NormaliseText starts a new number
      // there: 1234567890 is read as 123456789 and then 0.
      if (next > 999999999ULL) break;
      value = next;
      ++i;
    } else if (c == '.' && IsTtsDigit(At(text, i + 1)) && IsTtsDigit(At(text, i + 2)) &&
               IsTtsDigit(At(text, i + 3))) {
      // A period before three digits is taken as a thousands mark and dropped, so 1.234 becomes
      // 1234. In 1.25 the period is left to the caller.
      ++i;
    } else {
      break;
    }
  }
  // An ordinal sign, or o, a, os or as with a period, makes the number an ordinal and is consumed
  // with it: "2a." gives "segunda", "3os." gives "terceiros". Without the period the letters stay
  // in the text.
  unsigned char c0 = static_cast<unsigned char>(At(text, i));
  char c1 = At(text, i + 1), c2 = At(text, i + 2);
  if (c0 == 0xBA) { ++i; return OrdinalToWords(value, TGender::Masculine); }
  if (c0 == 0xAA) { ++i; return OrdinalToWords(value, TGender::Feminine); }
  if (c0 == 'o' && c1 == '.') { i += 2; return OrdinalToWords(value, TGender::Masculine); }
  if (c0 == 'a' && c1 == '.') { i += 2; return OrdinalToWords(value, TGender::Feminine); }
  if (c0 == 'o' && c1 == 's' && c2 == '.') {
    i += 3;
    return OrdinalToWords(value, TGender::Masculine) + "s";
  }
  if (c0 == 'a' && c1 == 's' && c2 == '.') {
    i += 3;
    return OrdinalToWords(value, TGender::Feminine) + "s";
  }
  return CardinalToWords(value);
}

// Reads one word at text[i]; consonant-only words are spelled out.
std::string ReadWord(const std::string& text, size_t& i) {
  size_t start = i;
  bool onlyConsonants = true;
  while (i < text.size()) {
    char c = text[i];
    if (TtsLetters.Has(c)) {
      if (!TtsConsonants.Has(c)) onlyConsonants = false;
      ++i;
    } else if (c == '-' && i > start && TtsLetters.Has(text[i - 1])) {
      // A hyphen directly after a letter stays in the word, so a compound is read as one; a second
      // hyphen in a row ends it.
      ++i;
    } else {
      break;
    }
  }
  std::string word = text.substr(start, i - start);
  if (!onlyConsonants) return word;
  // A listed abbreviation made only of consonants must come back unspelled, or NormaliseText could
  // not look it up.
  if (At(text, i) == '.' && !FindAbbreviation(word).empty()) return word;
  std::string spelled;
  for (char c : word) spelled += CharacterName(static_cast<unsigned char>(c));
  return spelled;
}

}  // namespace

bool LoadAbbreviations(const std::string& path) {
  State.Abbreviations.clear();
  std::vector<std::string> lines;
  if (!ReadTextLines(path, lines)) return false;
  for (const std::string& raw : lines) {
    std::string line = TtsTrim(raw);
    if (line.empty() || line[0] == ';') continue;
    if (State.Abbreviations.size() >= MaxAbbreviations) break;
    TAbbreviation a;
    size_t eq = line.find('=');
    if (eq != std::string::npos) {
      a.abbreviation = TtsUpper(TtsTrim(line.substr(0, eq)));
      a.expansion = TtsTrim(line.substr(eq + 1).substr(0, MaxExpansion));
    }
    // A line without "=" is stored with an empty abbreviation. It counts towards MaxAbbreviations,
    // but FindAbbreviation cannot match it, because it turns an empty word away first.
    State.Abbreviations.push_back(a);
  }
  // A file without a single abbreviation is not the engine's file.
  for (const TAbbreviation& a : State.Abbreviations)
    if (!a.abbreviation.empty()) return true;
  State.Abbreviations.clear();
  SetTextFileProblem(path, W("não tem nenhuma abreviatura (ABREV=EXPANSÃO)"));
  return false;
}

// Searches in file order, so the first of two equal abbreviations wins. An entry with an empty
// expansion looks the same to the caller as no entry.
std::string FindAbbreviation(const std::string& word) {
  std::string upper = TtsUpper(word);
  if (upper.empty()) return "";
  for (const TAbbreviation& a : State.Abbreviations)
    if (a.abbreviation == upper) return a.expansion;
  return "";
}

std::string CharacterName(unsigned char code) {
  // The division sign would fold onto the multiplication sign.
  if (code == 0xF7) return W("dividido por");
  // Lower-case accented letters sit 32 above their capitals in Windows-1252, so one table serves
  // both: 0xE7 becomes 0xC7 and is named "Cê cedilha".
  if (code >= 0xE0) code = static_cast<unsigned char>(code - 32);
  if (code >= 0x20 && code <= 0x7E) return W(AsciiNames[code - 0x20]);
  if (code >= 0xA1 && code <= 0xBF) return W(SymbolNames[code - 0xA1]);
  if (code >= 0xC0 && code <= 0xDC) return W(AccentedNames[code - 0xC0]);
  return W(" código ") + CardinalToWords(code);
}

std::string CardinalToWords(uint64_t value) {
  if (value == 0) return "zero";
  int groups[5];
  uint64_t v = value;
  // Splits the value into three-digit groups from the right, with groups[4] the units and
  // groups[0] the trillions, which covers values below 10^15. 2000005 becomes 0, 0, 2, 0, 5.
  for (int g = 4; g >= 0; --g) {
    groups[g] = static_cast<int>(v % 1000);
    v /= 1000;
  }
  std::string words[5];
  int last = -1;
  for (int g = 0; g < 5; ++g) {
    words[g] = GroupWords(groups[g]);
    if (!words[g].empty()) {
      if (*GroupSingular[g]) words[g] += std::string(" ") + (groups[g] == 1 ? GroupSingular[g] : GroupPlural[g]);
      last = g;
    }
  }
  std::string out;
  bool earlier = false;
  for (int g = 0; g < 5; ++g) {
    if (words[g].empty()) continue;
    // Only the last group that has words is joined with "e", and only when another stands before
    // it: 2000005 gives "dois milhões e cinco".
    if (g == last && earlier) out += "e ";
    out += words[g];
    earlier = true;
  }
  out = W(out.c_str());
  // A leading thousand is said "mil", not "um mil", so 1500 gives "mil e quinhentos". The second
  // test keeps "um milhão" whole, which also begins with "um mil".
  if (out.rfind("um mil", 0) == 0 && out.rfind("um milh", 0) != 0) out = out.substr(3);
  return out;
}

std::string OrdinalToWords(uint64_t value, TGender gender) {
  if (value == 0) return "zero";
  // The ordinal words reach 1999, since the thousands digit has only "milésimo"; larger values are
  // read as cardinals.
  if (value >= 2000) return CardinalToWords(value);
  int digits[4] = {static_cast<int>(value / 1000), static_cast<int>(value / 100 % 10),
                   static_cast<int>(value / 10 % 10), static_cast<int>(value % 10)};
  std::string out;
  for (int d = 0; d < 4; ++d) {
    if (digits[d] == 0) continue;
    std::string w = W(d == 0 ? "milésimo"
                      : d == 1 ? OrdinalHundreds[digits[d]]
                      : d == 2 ? OrdinalTens[digits[d]]
                               : OrdinalUnits[digits[d]]);
    // Each ordinal in the tables ends in "o", so changing the last letter of each part gives the
    // feminine: 21 becomes "vigésima primeira".
    if (gender == TGender::Feminine) w.back() = 'a';
    if (!out.empty()) out += ' ';
    out += w;
  }
  return TtsTrim(out);
}

std::string NormaliseText(const std::string& input) {
  // A lone character is replaced by its name, and the name then goes through the loop like any
  // text, so "%" is read "porcento".
  std::string text = input.size() == 1 ? CharacterName(static_cast<unsigned char>(input[0])) : input;
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    // A dash between blanks becomes a comma. Directly before a digit the next branch reads it as
    // minus, so "10-5" gives "dez menos cinco".
    if (c == '-' && i > 0 && text[i - 1] == ' ' && At(text, i + 1) == ' ') {
      out += ',';
      ++i;
    } else if (c == '-' && IsTtsDigit(At(text, i + 1))) {
      out += "menos ";
      ++i;
    } else if (IsTtsDigit(c)) {
      out += ReadNumber(text, i) + " ";
      // Each further comma or period before a digit is spoken, and what follows is read as a
      // number of its own: "3,14" gives "três vírgula quatorze".
      while ((At(text, i) == ',' || At(text, i) == '.') && IsTtsDigit(At(text, i + 1))) {
        out += text[i] == ',' ? W("vírgula ") : std::string("ponto ");
        ++i;
        out += ReadNumber(text, i) + " ";
      }
    } else if (TtsLetters.Has(c)) {
      std::string word = ReadWord(text, i);
      std::string expansion;
      // The expansion replaces both word and period, but only when a blank or the end follows the
      // period; otherwise the period is handled by a later turn of the loop.
      if (At(text, i) == '.' && IsBlankOrEnd(text, i + 1)) expansion = FindAbbreviation(word);
      if (!expansion.empty()) {
        out += expansion;
        ++i;
      } else {
        out += word;
      }
    } else if (c == '.' && At(text, i + 1) == '.' && At(text, i + 2) == '.') {
      out += "... ";
      i += 3;
    } else if (c == '.' && !PeriodEndsText(text, i + 1)) {
      // A period that joins two pieces is spoken: "casa.com" gives "casa ponto com".
      out += " ponto ";
      ++i;
    } else if (TtsKeptPunctuation.Has(c)) {
      out += c;
      ++i;
    } else if (c == '\t' || c == '\n' || c == '\r') {
      // Keeps the words on either side apart.
      out += ' ';
      ++i;
    } else {
      out += " " + CharacterName(static_cast<unsigned char>(c)) + " ";
      ++i;
    }
  }
  return out;
}

namespace normalise {

void Reset() { State = TState{}; }

}  // namespace normalise
