// SPDX-License-Identifier: GPL-3.0-or-later
#include "tts/letter_to_sound.h"

#include <algorithm>
#include <array>

#include "platform/cp1252.h"
#include "tts/charset.h"
#include "tts/text_file.h"

namespace {

constexpr size_t MaxContext = 5;
constexpr size_t MaxOutput = 20;
constexpr size_t MaxExceptions = 15000;
constexpr size_t MaxExceptionLine = 255;

struct TState {
  std::array<std::vector<TEngineRule>, RuleKeyCount> Rules;
  std::vector<palavra_alias> Exceptions;
};
TState State;
const std::vector<TEngineRule> NoRules;

// LEFT(MATCH)RIGHT=OUTPUT|comment; a missing delimiter leaves the parts
// after it empty.
TEngineRule ParseRule(const std::string& line) {
  TEngineRule r;
  size_t open = line.find('(');
  r.left = line.substr(0, open);
  if (open != std::string::npos) {
    size_t close = line.find(')', open + 1);
    r.match = line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    if (close != std::string::npos) {
      size_t eq = line.find('=', close + 1);
      r.right = line.substr(close + 1, eq == std::string::npos ? std::string::npos : eq - close - 1);
      if (eq != std::string::npos) {
        size_t bar = line.find('|', eq + 1);
        r.output = line.substr(eq + 1, bar == std::string::npos ? std::string::npos : bar - eq - 1);
      }
    }
  }
  r.left = r.left.substr(0, MaxContext);
  r.match = r.match.substr(0, MaxContext);
  r.right = r.right.substr(0, MaxContext);
  r.output = r.output.substr(0, MaxOutput);
  return r;
}

bool LoadRules(const std::string& path) {
  std::vector<std::string> lines;
  if (!ReadTextLines(path, lines)) return false;
  size_t loaded = 0;
  for (const std::string& line : lines) {
    if (!line.empty() && line[0] == ';') continue;
    TEngineRule r = ParseRule(line);
    // A rule without a match part would never move on.
    if (r.match.empty()) continue;
    unsigned char key = static_cast<unsigned char>(r.match[0]);
    if (key < FirstRuleKey) continue;
    State.Rules[key - FirstRuleKey].push_back(r);
    ++loaded;
  }
  // No rule at all would leave every word silent: as bad as no file.
  if (loaded == 0) SetTextFileProblem(path, W("não tem nenhuma regra"));
  return loaded > 0;
}

bool LoadExceptions(const std::string& path) {
  std::vector<std::string> lines;
  if (!ReadTextLines(path, lines)) return false;
  size_t usable = 0;
  for (const std::string& raw : lines) {
    if (raw.empty()) continue;
    if (State.Exceptions.size() >= MaxExceptions) break;
    std::string line = TtsUpper(raw.substr(0, MaxExceptionLine));
    size_t eq = line.find('=');
    palavra_alias e;
    // A line without "=" still takes its place in the table, under an empty
    // word, which is never looked up.
    if (eq != std::string::npos) {
      size_t bar = line.find('|', eq + 1);
      e.palavra = line.substr(0, eq);
      e.alias = line.substr(eq + 1, bar == std::string::npos ? std::string::npos : bar - eq - 1);
      if (!e.palavra.empty()) ++usable;
    }
    State.Exceptions.push_back(e);
  }
  if (usable == 0) {
    State.Exceptions.clear();
    SetTextFileProblem(path, W("não tem nenhuma exceção (PALAVRA=PRONÚNCIA)"));
    return false;
  }
  std::stable_sort(State.Exceptions.begin(), State.Exceptions.end(),
                   [](const palavra_alias& a, const palavra_alias& b) { return a.palavra < b.palavra; });
  return true;
}

const palavra_alias* FindException(const std::string& word) {
  auto it = std::lower_bound(State.Exceptions.begin(), State.Exceptions.end(), word,
                             [](const palavra_alias& e, const std::string& w) { return e.palavra < w; });
  if (it != State.Exceptions.end() && it->palavra == word) return &*it;
  return nullptr;
}

}  // namespace

bool LoadLetterToSound(const std::string& rulesPath, const std::string& exceptionsPath) {
  State.Exceptions.clear();
  FreeLetterToSound();
  if (!LoadRules(rulesPath)) return false;
  return LoadExceptions(exceptionsPath);
}

void FreeLetterToSound() {
  for (auto& list : State.Rules) list.clear();
}

const std::vector<TEngineRule>& RulesFor(char key) {
  unsigned char k = static_cast<unsigned char>(key);
  if (k < FirstRuleKey) return NoRules;
  return State.Rules[k - FirstRuleKey];
}

size_t ExceptionCount() { return State.Exceptions.size(); }

void ApplyEngineExceptions(std::string& word) {
  std::string stem = word, suffix;
  while (!stem.empty()) {
    if (const palavra_alias* e = FindException(stem)) {
      word = e->alias + suffix;
      return;
    }
    char last = stem.back();
    if (last != 'S' && last != 'M') return;
    suffix.insert(suffix.begin(), last);
    stem.pop_back();
  }
}

namespace {
bool IsTildeVowel(char c) {
  static const char a = W("ã")[0], o = W("õ")[0];
  return c == a || c == o;
}
bool IsGraveVowel(char c) {
  static const char a = W("à")[0];
  return c == a;
}
}  // namespace

int FindStressPosition(const std::string& upperWord) {
  const std::string w = TtsLower(upperWord);
  const int n = static_cast<int>(w.size());
  // An acute or circumflex marks the stress; a tilde only in the last
  // syllable (órgão, sótão, cãozinho); a grave never (àquele).
  for (int k = n; k >= 1; --k)
    if (TtsAccentVowels.Has(w[k - 1]) && !IsTildeVowel(w[k - 1]) && !IsGraveVowel(w[k - 1]))
      return k;
  for (int k = n; k >= 1; --k) {
    if (!IsTildeVowel(w[k - 1])) continue;
    if (std::all_of(w.begin() + k, w.end(),
                    [](char c) { return std::string("aeiosmn").find(c) != std::string::npos; }))
      return k;
    break;
  }
  if (std::none_of(w.begin(), w.end(), [](char c) { return TtsPlainVowels.Has(c); })) return 0;

  enum { Q0, Q1, Q2, Q3, Q4, Q5, Q10, Q20, Q21, Q30, Q40, Q41, End } q = Q0;
  int result = 0;
  auto aeo = [](char c) { return c == 'a' || c == 'e' || c == 'o'; };
  auto gq = [](char c) { return c == 'g' || c == 'q'; };
  for (int k = n; k >= 1 && q != End; --k) {
    char c = w[k - 1];
    switch (q) {
      case Q0:
        if (aeo(c)) { result = k; q = Q1; }
        else if (c == 'u') { result = k; q = Q10; }
        else if (c == 'i') { result = k; q = Q20; }
        // a final -ss is a consonant, not a plural (business, access)
        else if (c == 's' && k == n && n >= 2 && w[n - 2] == 's') q = Q30;
        else if (c == 's') {}
        // a final -ms is borrowed (adams, worms) and stressed as a final consonant
        else if (c == 'm') q = k < n ? Q30 : Q40;
        else if (c == 'n') q = Q41;
        else q = Q30;
        break;
      case Q1:
        if (c == 'u') q = Q4;
        else if (TtsPlainVowels.Has(c)) { result = k; q = End; }
        else q = Q2;
        break;
      case Q2:
        if (aeo(c)) { result = k; q = End; }
        else if ((c == 'i' || c == 'u') && k + 1 < n &&
                 (w[k] == 'n' || w[k] == 'm' || w[k] == 'r') && !TtsPlainVowels.Has(w[k + 1])) {
          // before a nasal or r and a consonant the i or u is a vowel of its own
          // (ainda, saindo, cairmos)
          result = k;
          q = End;
        }
        else if (c == 'i' || c == 'u' || c == 'y') { result = k; q = Q3; }  // y as i (kyle, type)
        break;
      case Q3:
        if (aeo(c)) { result = k; q = End; }
        else if (c == 'u') q = Q5;
        else q = End;
        break;
      case Q4:
        if (gq(c)) { result = k + 2; q = Q2; }
        else { result = k + 1; q = End; }
        break;
      case Q5:
        result = gq(c) ? k + 2 : k + 1;
        q = End;
        break;
      case Q10:
        if (aeo(c) || c == 'i') result = k;
        q = End;
        break;
      case Q20:
        if (aeo(c)) { result = k; q = End; }  // the falling diphthong (estaduais, herói)
        else if (c == 'u') q = Q21;
        else q = End;
        break;
      case Q21:
        result = gq(c) ? k + 2 : k + 1;
        q = End;
        break;
      case Q30:
        if (TtsPlainVowels.Has(c)) { result = k; q = End; }
        break;
      case Q40:
        if (c == 'i' || c == 'o' || c == 'u') { result = k; q = End; }
        else if (c == 'a' || c == 'e') { result = k; q = Q1; }
        else q = Q0;
        break;
      case Q41:  // a final en, ens is unstressed as -em, -ens (jovens, imagens, hífen)
        if (c == 'e') { result = k; q = Q1; }
        // a borrowed -ation, -ction is stressed on the vowel before it (nation,
        // direction); espeak-ng reads -ition, -ution as Portuguese
        else if (c == 'o' && k + 1 == n && k >= 4 && w[k - 2] == 'i' && w[k - 3] == 't' &&
                 (w[k - 4] == 'a' || w[k - 4] == 'c')) {
          for (int j = k - 3; j >= 1; --j)
            if (std::string("aeiou").find(w[j - 1]) != std::string::npos) {
              result = j;
              break;
            }
          q = End;
        }
        // and so is the final -son, -lton of borrowed names (jason, nelson, milton)
        else if (c == 'o' && k + 1 == n && k >= 3 &&
                 (w[k - 2] == 's' || (w[k - 2] == 't' && w[k - 3] == 'l'))) {
          result = k;
          q = Q1;
        }
        else if (TtsPlainVowels.Has(c)) { result = k; q = End; }
        else q = Q30;
        break;
      case End:
        break;
    }
  }
  return result;
}

namespace letter_to_sound {

void Reset() { State = TState{}; }

}  // namespace letter_to_sound
