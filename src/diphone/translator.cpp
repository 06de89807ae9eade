// SPDX-License-Identifier: GPL-3.0-or-later
// Text to phonetic segments: text preparation, word extraction, exception
// lookup, stress marking and context rules read from the voice's rule file.
#include "diphone/translator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/text_bytes.h"

namespace {

constexpr TCharSet MakeSet(const char* members) {
  TCharSet s{};
  for (const char* c = members; *c; ++c) s[static_cast<unsigned char>(*c)] = true;
  return s;
}

constexpr TCharSet Union(const TCharSet& a, const TCharSet& b) {
  TCharSet s{};
  for (size_t i = 0; i < s.size(); ++i) s[i] = a[i] || b[i];
  return s;
}

}  // namespace

const TCharSet Vowels = MakeSet("AEIOUaeiou");
const TCharSet Consonants = MakeSet("BCDFGHJKLMNPQRSTVWXYZbcdfghjklmnpqrstvwxyz");

namespace {

const TCharSet Letters = Union(Vowels, Consonants);
const TCharSet AccentMarks = MakeSet("\"'^`~");
const TCharSet WordChars = Union(Letters, AccentMarks);
const TCharSet PunctuationMarks = MakeSet(" !,.:;?");
const TCharSet FrontVowels = MakeSet("EIei");
const TCharSet BackVowels = MakeSet("AOao");
const TCharSet VowelsOrMarks = Union(Vowels, AccentMarks);

bool In(const TCharSet& set, char c) { return set[static_cast<unsigned char>(c)]; }

using plat::Lower;
using plat::Upper;

constexpr int FirstKey = 0x20;
constexpr int KeyCount = 64;
constexpr size_t MaxWord = 255;
constexpr int MaxExceptions = 15000;
constexpr size_t MaxExceptionLine = 255;

struct TState {
  TTranslationRule* RuleLists[KeyCount] = {};
  TRuleLoadReport LoadReport;
  std::vector<palavra_alias> Exceptions;
  // Current word, positions 1..WordLength; 0 and WordLength+1 hold 0.
  char Word[MaxWord + 2] = {};
  size_t WordLength = 0;
  int WordVowels = 0;
  bool WordAccented = false;
};
TState State;

// Replacement of each byte 128..255; empty means no mapping.
struct THighChar {
  const char* text;
  const char* bytes;
};

const THighChar HighCharTable[] = {
    {"ss", "\x80\x87\xC7\xE7"},
    {"a'", "\x86\x8F\xA0\xC1\xE1"},
    {"a`", "\x85\xC0\xE0"},
    {"a^", "\x83\xC2\xE2"},
    {"a~", "\x84\x8E\xC3\xC4\xE3\xE4"},
    {"a", "\xC5\xE5"},
    {"ae", "\x91\xC6\xE6"},
    {"e'", "\x82\x90\xC9\xE9"},
    {"e`", "\x8A\xC8\xE8"},
    {"e^", "\x88\xCA\xEA"},
    {"e\"", "\x89\xCB\xEB"},
    {"i'", "\xA1\xCD\xED"},
    {"i`", "\x8D\xCC\xEC"},
    {"i^", "\x8C\xCE\xEE"},
    {"i\"", "\x8B\xCF\xEF"},
    {"o'", "\xA2\xD3\xF3"},
    {"o`", "\x95\xD2\xD6\xF2\xF6"},
    {"o^", "\x93\xD4\xF4"},
    {"o~", "\x94\x99\xD5\xF5"},
    {"u'", "\xA3\xDA\xFA"},
    {"u`", "\x97\xD9\xF9"},
    {"u^", "\x96\xDB\xFB"},
    {"u\"", "\x81\x9A"},
    {"u", "\xDC\xFC"},
    {"nh", "\xA4\xA5\xD1\xF1"},
    {"y-", "\x98"},
    {"-", "\x92"},
    {"x", "\xD7\xF7"},
    {"0", "\xD8\xF8"},
    {"?", "\xA8\xBF"},
    {"!", "\xAD"},
    {"\"", "\xAE\xAF"},
    {"\xA7", "\xA7"},
    {"\xAA", "\xAB"},
    {"\xBA", "\xBB"},
};

struct THighCharMap {
  std::array<std::string, 128> text;
  THighCharMap() {
    for (const THighChar& h : HighCharTable)
      for (const char* b = h.bytes; *b; ++b) text[static_cast<unsigned char>(*b) - 128] = h.text;
  }
};

const THighCharMap HighCharMap;

void SetWord(const std::string& w) {
  State.WordLength = std::min(w.size(), MaxWord);
  std::memset(State.Word, 0, sizeof State.Word);
  std::memcpy(State.Word + 1, w.data(), State.WordLength);
}

std::string WordText() { return std::string(State.Word + 1, State.WordLength); }

// A file's lines, read whole at once: byte by byte through the stream's
// lock it took a millisecond of the start.
struct TLines {
  std::string text;
  size_t at = 0;
  bool failed = false;
  explicit TLines(FILE* f) {
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    failed = std::ferror(f) != 0;
  }
  // Strips the line end (LF, CR LF or a lone CR at the end).
  bool Next(std::string& line) {
    if (at >= text.size()) return false;
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    line.assign(text, at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
};

void FreeRules() {
  for (TTranslationRule*& head : State.RuleLists) {
    while (head) {
      TTranslationRule* next = head->next;
      delete head;
      head = next;
    }
  }
}

// Splits LEFT(MATCH)RIGHT=OUTPUT|comment; a missing delimiter leaves every
// later part empty.
TTranslationRule ParseRule(const std::string& line) {
  TTranslationRule r;
  size_t pos = 0;
  auto part = [&](const char* ends, std::string& out, size_t keep, bool& open) {
    if (!open) return;
    size_t end = line.find_first_of(ends, pos);
    out = line.substr(pos, (end == std::string::npos ? line.size() : end) - pos).substr(0, keep);
    if (end == std::string::npos) {
      open = false;
      pos = line.size();
    } else {
      pos = end + 1;
    }
  };
  bool open = true;
  part("(", r.left, 5, open);
  part(")", r.match, 5, open);
  part("=", r.right, 5, open);
  part("|", r.output, 11, open);
  return r;
}

bool LeftContextHolds(const std::string& ctx, size_t p) {
  long q = static_cast<long>(p) - 1;  // character just before the match
  for (size_t i = ctx.size(); i-- > 0;) {
    char s = ctx[i];
    switch (s) {
      case '#':
        if (q < 1 || !In(VowelsOrMarks, State.Word[q])) return false;
        while (q >= 1 && In(VowelsOrMarks, State.Word[q])) --q;
        break;
      case '%':
        if (q != 0) return false;
        break;
      case ']':
        if (q < 1) return false;
        if (In(BackVowels, State.Word[q])) {
          --q;
        } else if (In(AccentMarks, State.Word[q]) && q >= 2 && In(BackVowels, State.Word[q - 1])) {
          q -= 2;
        } else {
          return false;
        }
        break;
      case '_':
        if (q == 0) break;
        if (In(Vowels, State.Word[q])) {
          --q;
        } else if (In(AccentMarks, State.Word[q]) && q >= 2 && In(Vowels, State.Word[q - 1])) {
          q -= 2;
        } else {
          return false;
        }
        break;
      case '|':
        if (q < 1 || (State.Word[q] != 'n' && State.Word[q] != 'r' && State.Word[q] != 's')) return false;
        --q;
        break;
      default:
        if (q < 1 || Upper(State.Word[q]) != s) return false;
        --q;
        break;
    }
  }
  return true;
}

// The word's stress lies outside the match at p..end-1: a vowel outside it is
// marked stressed, or written with an accent. A word of one vowel, which
// carries no mark, has its stress nowhere else.
bool StressOutside(size_t p, size_t end) {
  for (size_t k = 1; k <= State.WordLength; ++k) {
    if (k >= p && k < end) continue;
    const char c = State.Word[k];
    if (In(Vowels, c) && c >= 'A' && c <= 'Z') return true;
    if ((k < p || k > end) && (c == '\'' || c == '^' || c == '`' || c == '~')) return true;
  }
  return false;
}

bool RightContextHolds(const std::string& ctx, size_t p, size_t start) {
  size_t q = start;  // character just after the match
  const size_t n = State.WordLength;
  for (char s : ctx) {
    switch (s) {
      case '!':
        if (!StressOutside(p, start)) return false;
        break;
      case '#':
        if (q > n || !In(VowelsOrMarks, State.Word[q])) return false;
        while (q <= n && In(VowelsOrMarks, State.Word[q])) ++q;
        break;
      case '%':
        if (q != n + 1) return false;
        break;
      case '&':
        if (q > n || !std::strchr("lmnrz", State.Word[q])) return false;
        ++q;
        break;
      case '*':
        if (q > n || !In(Consonants, State.Word[q]) || State.Word[q] == 'r' || State.Word[q] == 'l') return false;
        break;
      case '+':
        if (q > n || !In(FrontVowels, State.Word[q])) return false;
        ++q;
        if (q <= n && In(AccentMarks, State.Word[q])) ++q;
        break;
      case '[':
        if (q <= n && (!In(Consonants, State.Word[q]) || State.Word[q] == 'h')) return false;
        break;
      case '\\':
        if (q <= n && State.Word[q] == 's') ++q;
        break;
      default:
        if (q > n || Upper(State.Word[q]) != s) return false;
        ++q;
        break;
    }
  }
  return true;
}

bool MatchFits(const std::string& match, size_t p) {
  for (size_t i = 0; i < match.size(); ++i) {
    if (p + i > State.WordLength || Upper(State.Word[p + i]) != match[i]) return false;
  }
  return true;
}

std::string PrepareText(std::string t) {
  std::string out;
  out.reserve(t.size() + 8);
  const size_t n = t.size();
  for (size_t i = 0; i < n; ++i) {
    char& c = t[i];
    if (c == 'W' || c == 'w' || c == 'Y' || c == 'y') {
      bool beside = (i > 0 && In(Letters, t[i - 1])) || (i + 1 < n && In(Letters, t[i + 1]));
      // the y of an English oy stays, so that the rules can open its o: boy, royal
      const bool afterO = (c == 'y' || c == 'Y') && i > 0 && (t[i - 1] == 'o' || t[i - 1] == 'O');
      // a y after a consonant is an i that leaves a t or d before it alone:
      // city, andy
      const bool afterConsonant = (c == 'y' || c == 'Y') && i > 0 && In(Consonants, t[i - 1]) &&
                                  t[i - 1] != 'y' && t[i - 1] != 'Y' && t[i - 1] != 'w' && t[i - 1] != 'W';
      if (beside && afterConsonant) {
        out += "i\"";
        continue;
      }
      if (beside && !afterO) c = (c == 'W' || c == 'w') ? 'u' : 'i';
    }
    unsigned char b = static_cast<unsigned char>(c);
    if (c == '\'' && i > 0 && (t[i - 1] == 'D' || t[i - 1] == 'd')) continue;
    const std::string* mapped = nullptr;
    std::string self;
    if (b >= 0x20 && b <= 0x7F) {
      self.assign(1, c);
      mapped = &self;
    } else if (b >= 0x80) {
      mapped = &HighCharMap.text[b - 128];
    }
    if (mapped && !mapped->empty()) {
      out += *mapped;
    } else {
      out += " \x01 ";
    }
  }
  return out;
}

// Takes the next word from text at pos into the current word; false at the end.
bool ExtractWord(const std::string& text, size_t& pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  if (pos >= text.size()) return false;
  std::string w;
  State.WordVowels = 0;
  State.WordAccented = false;
  char c = Lower(text[pos]);
  if (In(Letters, c)) {
    while (pos < text.size() && In(WordChars, text[pos]) && w.size() < MaxWord) {
      c = Lower(text[pos]);
      if (In(Vowels, c)) ++State.WordVowels;
      if (!w.empty() && (c == '\'' || c == '^' || c == '`' || c == '~')) State.WordAccented = true;
      w.push_back(c);
      ++pos;
    }
  } else {
    w.push_back(c);
    ++pos;
  }
  SetWord(w);
  return true;
}

const palavra_alias* FindException(const std::string& w) {
  auto it = std::lower_bound(State.Exceptions.begin(), State.Exceptions.end(), w,
                             [](const palavra_alias& e, const std::string& k) { return e.palavra < k; });
  if (it != State.Exceptions.end() && it->palavra == w) return &*it;
  return nullptr;
}

void LookUpException() {
  std::string w = WordText();
  std::string suffix;
  while (!w.empty()) {
    if (const palavra_alias* e = FindException(w)) {
      SetWord(e->alias + suffix);
      return;
    }
    char last = w.back();
    if (last != 's' && last != 'm') return;
    suffix.insert(suffix.begin(), last);
    w.pop_back();
  }
}

void MarkStress() {
  if (State.WordAccented) return;
  const bool endsInL = State.WordLength > 0 && State.Word[State.WordLength] == 'l';
  if (State.WordVowels < 2 && !(State.WordVowels == 1 && endsInL)) return;
  enum { S0, S1, S2, S3, S4, S5, S8 } state = S0;
  auto isGuQu = [](size_t k) { return k >= 2 && (State.Word[k - 1] == 'g' || State.Word[k - 1] == 'q'); };
  for (size_t k = State.WordLength; k >= 1; --k) {
    const char c = State.Word[k];
    int stressAt = 0;  // 6: this character, 7: the one after it
    switch (state) {
      case S0:
        if (c == 'a' || c == 'e' || c == 'o') state = S5;
        else if (c == 'i' || c == 'u') state = S3;
        // a loan ending in another consonant is stressed on its last vowel:
        // internet, closet
        else if (std::strchr("lnrxzbcdfgjkpqtv", c) && c) state = S1;
        else if (c == 'm') state = S2;
        else if (c == 's') state = S4;
        break;
      case S1:
        if (In(Vowels, c)) stressAt = 6;
        break;
      case S2:
        if (c == 'a' || c == 'e') state = S5;
        else if (c == 'i' || c == 'u') state = S3;
        else if (c == 'o') stressAt = 6;
        break;
      case S3:
        if (In(Consonants, c) || (c == 'u' && isGuQu(k))) stressAt = 7;
        else stressAt = 6;
        break;
      case S4:
        if (c == 'a' || c == 'e' || c == 'o') state = S5;
        else if (c == 'i' || c == 'u') state = S3;
        break;
      case S5:
        // the u of a final que or gue is silent (choque, sangue, toquem), but
        // not before a consonant: segundo, segure
        if (c == 'a' || c == 'e' || c == 'o') stressAt = 6;
        else if ((c == 'i' || c == 'u') && !(c == 'u' && isGuQu(k) && std::strchr("ei", State.Word[k + 1]) &&
                                            State.Word[k + 1]))
          state = S8;
        break;
      case S8:
        if (In(Consonants, c) || (c == 'u' && isGuQu(k))) {
          stressAt = 7;
        } else {
          const char c2 = State.Word[k + 2];
          const char c3 = k + 3 <= State.WordLength ? State.Word[k + 3] : 0;
          bool closedByConsonant =
              k + 2 <= State.WordLength && c2 && std::strchr("lmnrz", c2) &&
              ((c2 == 'n' && c3 == 'h') || (c2 == 'r' && c3 == 'r') || (In(Consonants, c3) && c3 != 'h'));
          stressAt = closedByConsonant ? 7 : 6;
        }
        break;
    }
    if (stressAt) {
      size_t at = stressAt == 6 ? k : k + 1;
      if (at <= State.WordLength) State.Word[at] = Upper(State.Word[at]);
      return;
    }
  }
  // the i or u that starts the word is the stressed one: isto, uso, uma
  if (state == S8) State.Word[1] = Upper(State.Word[1]);
}

// A word that an empty exception replacement left without characters counts
// as spelled out and yields nothing, not an empty "[]" group.
bool SpelledOut() {
  if (State.WordLength > 0 && State.Word[1] == '\x01') return true;
  for (size_t k = 1; k <= State.WordLength; ++k)
    if (!In(Consonants, State.Word[k]) && !In(PunctuationMarks, State.Word[k])) return false;
  return true;
}

std::string ApplyRules() {
  std::string out = "[";
  size_t p = 1;
  while (p <= State.WordLength) {
    const char key = Upper(State.Word[p]);
    std::string segment = std::string(" /_") + key;
    size_t step = 1;
    const int k = static_cast<unsigned char>(key);
    if (k >= FirstKey && k < FirstKey + KeyCount) {
      for (const TTranslationRule* r = State.RuleLists[k - FirstKey]; r; r = r->next) {
        if (MatchFits(r->match, p) && LeftContextHolds(r->left, p) &&
            RightContextHolds(r->right, p, p + r->match.size())) {
          segment = r->output;
          step = r->match.size();
          break;
        }
      }
    }
    if (State.Word[p] >= 'A' && State.Word[p] <= 'Z' && In(Vowels, State.Word[p])) {
      for (char& s : segment) {
        if (In(Vowels, s)) {
          s = Upper(s);
          break;
        }
      }
    }
    out += segment;
    p += step;
    if (p <= State.WordLength) out += '/';
  }
  out += ']';
  return out;
}

}  // namespace

bool LoadTranslatorRules(const std::string& path) {
  FreeRules();
  State.LoadReport = {};
  FILE* f = plat::OpenRegularFile(plat::MapPath(path));
  if (!f) return false;
  TLines lines(f);
  std::fclose(f);
  std::string line;
  TTranslationRule* previous = nullptr;
  while (lines.Next(line)) {
    TTranslationRule parsed = ParseRule(line);
    // An empty match would never move on, and a key outside the table has no
    // list: such lines (comments among them) hold no rule.
    const int key = parsed.match.empty() ? -1 : static_cast<unsigned char>(parsed.match[0]);
    if (key < FirstKey || key >= FirstKey + KeyCount) {
      ++State.LoadReport.skippedLines;
      continue;
    }
    TTranslationRule* rule = new TTranslationRule(std::move(parsed));
    TTranslationRule*& head = State.RuleLists[key - FirstKey];
    if (!head) {
      head = rule;
    } else {
      // Chained after the rule read before, whatever its key: this is why a
      // key's rules must stand on consecutive lines.
      rule->next = previous->next;
      previous->next = rule;
    }
    previous = rule;
    ++State.LoadReport.rules;
  }
  const bool readFailed = lines.failed;
  // A file that could not be read to its end, or that holds no rule, would
  // spell out every word letter by letter: it fails as a missing one does.
  if (readFailed || State.LoadReport.rules == 0) {
    FreeRules();
    return false;
  }
  return true;
}

bool LoadWordExceptions(const std::string& path) {
  State.Exceptions.clear();
  FILE* f = plat::OpenRegularFile(plat::MapPath(path));
  if (!f) return false;
  size_t usable = 0;
  TLines lines(f);
  std::fclose(f);
  std::string line;
  while (static_cast<int>(State.Exceptions.size()) < MaxExceptions && lines.Next(line)) {
    if (line.size() > MaxExceptionLine) line.resize(MaxExceptionLine);
    if (line.empty()) continue;
    palavra_alias e;
    size_t eq = line.find('=');
    if (eq == std::string::npos) {
      // Kept, but no extracted word can hold the line end it is marked with.
      e.palavra = line + '\n';
    } else {
      e.palavra = line.substr(0, eq);
      size_t bar = line.find('|', eq + 1);
      e.alias = line.substr(eq + 1, (bar == std::string::npos ? line.size() : bar) - eq - 1);
      if (!e.palavra.empty()) ++usable;
    }
    State.Exceptions.push_back(std::move(e));
  }
  const bool readFailed = lines.failed;
  if (readFailed || usable == 0) {
    State.Exceptions.clear();
    return false;
  }
  std::stable_sort(State.Exceptions.begin(), State.Exceptions.end(),
                   [](const palavra_alias& a, const palavra_alias& b) { return a.palavra < b.palavra; });
  return true;
}

void FreeTranslatorRules() { FreeRules(); }

std::string TranslateText(const std::string& text) {
  const std::string prepared = PrepareText(text);
  std::string result;
  size_t pos = 0;
  while (ExtractWord(prepared, pos)) {
    LookUpException();
    MarkStress();
    if (SpelledOut()) {
      for (size_t k = 1; k <= State.WordLength; ++k) {
        result += "[ /_";
        result += State.Word[k];
        result += ']';
      }
    } else {
      result += ApplyRules();
    }
  }
  return result;
}

TRuleLoadReport LastRuleLoadReport() { return State.LoadReport; }
int WordExceptionCount() { return static_cast<int>(State.Exceptions.size()); }

namespace translator {

void Reset() {
  FreeTranslatorRules();
  State = TState{};
}

}  // namespace translator
