// SPDX-License-Identifier: GPL-3.0-or-later
#include "tts/transcribe.h"

#include "platform/cp1252.h"
#include "tts/charset.h"
#include "tts/letter_to_sound.h"

namespace {

// Turns tokens with intonation patterns into one flat phoneme list. TranscribeTokens writes a
// header entry for each token, applies the exceptions, finds the stress and hands the word to
// TranscribeWord, which stores it in State. MatchFits, LeftHolds and RightHolds test the spelling
// rules against that shared word. The stress mark is then moved to a vowel if it landed on a glide
// or consonant. ApplyLiaison runs last, because it looks across word borders.
struct TState {
  // The word being transcribed, at positions 1..size().
  std::string Word;
  // Its stressed letter (0: none), for the stress context symbols.
  int StressedLetter = 0;
};
TState State;

// Positions count from 1, which leaves 0 free to mean no stress. There is no range check here, so
// pos must already lie between 1 and WordLength().
char WordAt(int pos) { return State.Word[static_cast<size_t>(pos - 1)]; }
int WordLength() { return static_cast<int>(State.Word.size()); }

// Only the word's letter is upper-cased, so a rule's match has to be in upper case already.
bool MatchFits(const std::string& match, int p) {
  for (size_t i = 0; i < match.size(); ++i) {
    int pos = p + static_cast<int>(i);
    if (pos > WordLength() || TtsUpperChar(WordAt(pos)) != match[i]) return false;
  }
  return true;
}

// Reads the context from its last symbol to its first while j moves left from the match. The two
// stress symbols and % test without moving j, so they can be combined with symbols that consume a
// letter.
bool LeftHolds(const std::string& ctx, int p) {
  int j = p - 1;  // the character just before the match
  for (int s = static_cast<int>(ctx.size()) - 1; s >= 0; --s) {
    char sym = ctx[static_cast<size_t>(s)];
    switch (sym) {
      case '%':
        if (j >= 1) return false;
        break;
      case '\'':  // the match begins at the stressed letter
        if (State.StressedLetter < 1 || State.StressedLetter != p) return false;
        break;
      case '^':  // the stressed letter stands before the match
        if (State.StressedLetter < 1 || State.StressedLetter >= p) return false;
        break;
      // Holds for a vowel, which it consumes, or at the start of the word, where there is nothing
      // to consume.
      case '_':
        if (j >= 1) {
          if (!TtsVowels.Has(WordAt(j))) return false;
          --j;
        }
        break;
      case '#':
        if (j < 1 || !TtsVowels.Has(WordAt(j))) return false;
        --j;
        break;
      case ']':
        if (j < 1 || !TtsBackVowels.Has(WordAt(j))) return false;
        --j;
        break;
      case '|': {
        if (j < 1) return false;
        char c = TtsUpperChar(WordAt(j));
        if (c != 'N' && c != 'R' && c != 'S') return false;
        --j;
        break;
      }
      default:
        if (j < 1 || TtsUpperChar(WordAt(j)) != sym) return false;
        --j;
        break;
    }
  }
  return true;
}

// On entry p is the first position after the match, and it moves right as symbols consume letters.
// The symbols * and [ only look at the letter, so the symbol after them tests the same one.
bool RightHolds(const std::string& ctx, int p) {
  const int n = WordLength();
  for (char sym : ctx) {
    switch (sym) {
      case '%':
        if (p <= n) return false;
        break;
      case '#':
        if (p > n || !TtsVowels.Has(WordAt(p))) return false;
        ++p;
        break;
      case '&': {
        if (p > n) return false;
        char c = TtsUpperChar(WordAt(p));
        if (c != 'L' && c != 'M' && c != 'N' && c != 'R' && c != 'Z') return false;
        ++p;
        break;
      }
      case '*': {
        if (p > n) return false;
        char c = TtsUpperChar(WordAt(p));
        if (!TtsConsonants.Has(c) || c == 'L' || c == 'R' || c == 'Y') return false;
        break;
      }
      case '+':
        if (p > n || !TtsFrontVowels.Has(WordAt(p))) return false;
        ++p;
        break;
      // Unlike *, this also holds at the end of the word.
      case '[':
        if (p <= n) {
          char c = TtsUpperChar(WordAt(p));
          if (!TtsConsonants.Has(c) || c == 'H' || c == 'Y') return false;
        }
        break;
      // An optional S, which never fails: followed by %, it accepts both the end of the word and a
      // single final S.
      case '\\':
        if (p <= n && TtsUpperChar(WordAt(p)) == 'S') ++p;
        break;
      default:
        if (p > n || TtsUpperChar(WordAt(p)) != sym) return false;
        ++p;
        break;
    }
  }
  return true;
}

}  // namespace

bool IsVowelPhoneme(const std::string& p) {
  static const char* const vowels[] = {"a", "E", "e", "i", "O", "o", "u", "@", "I",
                                       "U", "an", "en", "in", "on", "un"};
  for (const char* v : vowels)
    if (p == v) return true;
  return false;
}

bool IsUnstressedWord(const std::string& w) {
  if (w.size() <= 2) return true;
  return w == "POR" || w == "DAS" || w == "DOS" || w == "COM" || w == W("NÃO") || w == "SIM";
}

void PunctuationPhoneme(char c, TPhonemeList& list) {
  if (c != ' ' && TtsKeptPunctuation.Has(c)) list.push_back(std::string("_") + c);
}

void TranscribeWord(const std::string& word, int stressPosition, TPhonemeList& list) {
  State.Word = word;
  int stress = stressPosition < 1 ? 0 : stressPosition;
  State.StressedLetter = stress;
  const size_t first = list.size();
  std::string current;
  int p = 1;
  while (p <= WordLength()) {
    const TEngineRule* applied = nullptr;
    // The first rule that fits wins, so a specific rule has to come before a general one that
    // would also fit.
    for (const TEngineRule& r : RulesFor(WordAt(p))) {
      if (MatchFits(r.match, p) && LeftHolds(r.left, p) &&
          RightHolds(r.right, p + static_cast<int>(r.match.size()))) {
        applied = &r;
        break;
      }
    }
    // A letter that no rule fits is passed over without a phoneme.
    if (!applied) {
      ++p;
      continue;
    }
    const std::string out = applied->output.substr(0, UsedOutputLength);
    // a match that holds the stressed letter (the u of ou) carries the stress
    const int last = p + static_cast<int>(applied->match.size()) - 1;
    for (char c : out) {
      // A two-letter match at p = 2 has last = 3, so a stress at 3 marks the start of its output.
      // Clearing stress keeps the mark single. A rule with empty output leaves the stress pending
      // for the next rule that writes something.
      if (stress > 0 && last >= stress) {
        current += StressMark;
        stress = 0;
      }
      if (c == '&') {
        list.push_back(current);
        current.clear();
      } else {
        current += c;
      }
    }
    if (!out.empty()) {
      list.push_back(current);
      current.clear();
    }
    p += static_cast<int>(applied->match.size());
  }
  // Every non-empty output has already been pushed, so current is empty here and this adds the
  // empty entry that ends the word. ApplyLiaison counts on it.
  list.push_back(current);
  // A stressed letter said as a glide (the u of muito) gives its stress to
  // the vowel after it.
  static const std::string gliding = std::string(1, StressMark) + "w";
  // stress was cleared when the mark was written, so the parameter is used instead; it must not
  // exceed the word's length.
  const bool stressedU = stressPosition >= 1 && TtsUpperChar(WordAt(stressPosition)) == 'U';
  for (size_t i = first; stressedU && i + 1 < list.size(); ++i) {
    if (list[i] == gliding && IsVowelPhoneme(list[i + 1])) {
      list[i] = "w";
      list[i + 1] = std::string(1, StressMark) + list[i + 1];
      break;
    }
  }
  // A stressed i said as a glide after a vowel (boia, ideia) gives its
  // stress to that vowel, the syllable's own.
  static const std::string stressedY = std::string(1, StressMark) + "y";
  // Starting at first + 1 keeps list[i - 1] within this word.
  for (size_t i = first + 1; i < list.size(); ++i) {
    if (list[i] == stressedY && IsVowelPhoneme(list[i - 1])) {
      list[i] = "y";
      list[i - 1] = std::string(1, StressMark) + list[i - 1];
      break;
    }
  }
  // A stressed letter said as a consonant or glide after one (the y of
  // ilya, tokyo, ryo) gives its stress to the vowel before it, or after it.
  for (size_t i = first; i < list.size(); ++i) {
    if (list[i].empty() || list[i][0] != StressMark) continue;
    if (IsVowelPhoneme(list[i].substr(1))) break;
    size_t to = i;
    // The nearest vowel on the left wins, and the right is searched only when the left has none:
    // k, >y, o becomes k, y, >o. With no vowel at all the mark stays where it is.
    for (size_t j = i; j > first && to == i; --j)
      if (IsVowelPhoneme(list[j - 1])) to = j - 1;
    for (size_t j = i + 1; j < list.size() && to == i; ++j)
      if (IsVowelPhoneme(list[j])) to = j;
    if (to != i) {
      list[i].erase(0, 1);
      list[to].insert(0, 1, StressMark);
    }
    break;
  }
}

TPhonemeList TranscribeTokens(const std::vector<std::string>& tokens) {
  TPhonemeList list;
  for (const std::string& entry : tokens) {
    list.push_back(";" + entry);
    // The text starts at index 4, after the three pattern digits and the bar: "123|casa" gives
    // CASA.
    std::string word = entry.size() > 4 ? TtsUpper(entry.substr(4)) : std::string();
    if (word.empty()) {
      list.push_back("__");
      list.push_back("");
    } else if (TtsKeptPunctuation.Has(word[0])) {
      PunctuationPhoneme(word[0], list);
    } else {
      ApplyEngineExceptions(word);
      // Looked up after the exceptions, so that the position refers to the spelling that is
      // transcribed.
      int stress = IsUnstressedWord(word) ? 0 : FindStressPosition(word);
      TranscribeWord(word, stress, list);
    }
  }
  list.push_back("__");
  ApplyLiaison(list);
  return list;
}

void ApplyLiaison(TPhonemeList& list) {
  if (list.size() < 2) return;
  // The first header that can follow a word is at 3, after the word's own header, one phoneme and
  // the empty entry.
  size_t i = 3;
  while (i + 1 < list.size()) {
    const std::string& line = list[i];
    if (!line.empty() && line[0] == ';') {
      const std::string& next = list[i + 1];
      // A stressed vowel begins with the stress mark and does not match, while a nasal such as
      // "an" does.
      if (!next.empty() && std::string("aeiouwy").find(next[0]) != std::string::npos) {
        // The entry just before the header is the empty one ending the word, so the last phoneme
        // is two back. After a punctuation token this is that token's header, so no joining
        // happens across punctuation.
        std::string& last = list[i - 2];
        if (last == "r2") last = "r";
        else if (last == "s2") last = "z";
      }
      i += 2;
    } else {
      ++i;
    }
  }
}

namespace transcribe {

void Reset() { State = TState{}; }

}  // namespace transcribe
