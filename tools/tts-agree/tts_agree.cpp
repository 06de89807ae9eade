// SPDX-License-Identifier: GPL-3.0-or-later
// tts-agree: compares the engine's transcription of single words with
// espeak-ng's Brazilian Portuguese, mapped to the engine's phoneme names.
//
//   tts-agree DATA_DIR WORDS ESPEAK [FAILURES]
//
// WORDS holds one UTF-8 word a line, ESPEAK the output of
// `espeak-ng -v pt-br -q -x` for the same words, one line each (run.sh
// makes both). Prints the stress and phoneme agreement; FAILURES receives
// the words that differ.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "tts/charset.h"
#include "tts/letter_to_sound.h"
#include "tts/prosody.h"
#include "tts/text_to_phonemes.h"
#include "tts/transcribe.h"

namespace {

struct TTranscription {
  std::vector<std::string> phonemes;
  int stressed = -1;  // index into phonemes, -1 for none
};

std::string Nasal(const std::string& v) {
  if (v == "a" || v == "@" || v == "an") return "an";
  if (v == "e" || v == "E" || v == "en") return "en";
  if (v == "i" || v == "I" || v == "in") return "in";
  if (v == "o" || v == "O" || v == "on") return "on";
  if (v == "u" || v == "U" || v == "un") return "un";
  return v;
}

// espeak-ng's pt-br notation to the engine's phoneme names.
TTranscription FromEspeak(const std::string& s) {
  TTranscription t;
  bool stressNext = false;
  auto push = [&](const std::string& p) {
    if (stressNext && IsVowelPhoneme(p)) {
      t.stressed = static_cast<int>(t.phonemes.size());
      stressNext = false;
    }
    t.phonemes.push_back(p);
  };
  bool syllableBreak = false;
  auto afterVowel = [&] { return !syllableBreak && !t.phonemes.empty() && IsVowelPhoneme(t.phonemes.back()); };
  // A nasal mark or coda nasalises the vowel before it (past a glide).
  auto nasalise = [&] {
    size_t k = t.phonemes.size();
    while (k > 0 && (t.phonemes[k - 1] == "y" || t.phonemes[k - 1] == "w")) --k;
    if (k > 0 && IsVowelPhoneme(t.phonemes[k - 1])) t.phonemes[k - 1] = Nasal(t.phonemes[k - 1]);
  };
  auto isConsonantAt = [&](size_t k) {
    return k < s.size() && std::string("pbtdkgfvszSZmnlrxR*").find(s[k]) != std::string::npos;
  };
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    char n = i + 1 < s.size() ? s[i + 1] : '\0';
    if (c == '\'') { stressNext = true; continue; }
    if (c == ';') { syllableBreak = true; continue; }
    // '#' marks a variant of the consonant before it (s# is voiced before a
    // voiced sound), not a sound of its own.
    if (c == ',' || c == '-' || c == '_' || c == ' ' || c == ':' || c == '#') continue;
    if (c == '~') { nasalise(); continue; }
    if (c == 'm' && isConsonantAt(i + 1) && !t.phonemes.empty() &&
        (afterVowel() || t.phonemes.back() == "y" || t.phonemes.back() == "w")) {
      nasalise();
      continue;
    }
    if (c == 'l' && n == 'j') { push("L"); ++i; continue; }
    if ((c == '&' || c == 'e' || c == 'i' || c == 'o' || c == 'u') && n == '~') {
      push(Nasal(std::string(1, c == '&' ? 'a' : c)));
      ++i;
      continue;
    }
    if (c == 'n' && n == '^') { push("J"); ++i; continue; }
    if (c == 'l' && n == '^') { push("L"); ++i; continue; }
    if (c == 't' && n == 'S') { push("tS"); ++i; continue; }
    if (c == 'd' && n == 'Z') { push("dZ"); ++i; continue; }
    switch (c) {
      case '&': push("@"); break;
      case 'N': nasalise(); break;
      case 'I': push("y"); break;
      case 'j': push("y"); break;
      case 'y': push(afterVowel() ? "y" : "I"); break;
      case 'U': push(afterVowel() ? "w" : "U"); break;
      case '*':
        push(n == '@' ? "r2" : "r");
        break;
      case 'R': push("r"); break;
      case 'r': push("r2"); break;
      case '@': break;
      default: push(std::string(1, c)); break;
    }
    if (c != '\'') syllableBreak = false;
  }
  return t;
}

TTranscription FromEngine(const std::string& utf8Word) {
  std::string word = TtsUpper(cp1252::FromUtf8(utf8Word));
  ApplyEngineExceptions(word);
  int stress = IsUnstressedWord(word) ? 0 : FindStressPosition(word);
  TPhonemeList list;
  TranscribeWord(word, stress, list);
  TTranscription t;
  for (std::string p : list) {
    if (p.empty()) continue;
    if (p[0] == StressMark) {
      p.erase(0, 1);
      t.stressed = static_cast<int>(t.phonemes.size());
    }
    if (p == "s2") p = "s";
    t.phonemes.push_back(p);
  }
  return t;
}

// The stressed vowel counted from the word's end (0: the last vowel).
int StressFromEnd(const TTranscription& t) {
  int vowelsAfter = 0, total = 0;
  for (size_t i = 0; i < t.phonemes.size(); ++i) {
    if (!IsVowelPhoneme(t.phonemes[i])) continue;
    ++total;
    if (t.stressed >= 0 && static_cast<int>(i) > t.stressed) ++vowelsAfter;
  }
  if (t.stressed < 0) return total <= 1 ? 0 : -1;
  // A stressed glide belongs to the vowel before it; a stressed consonant
  // to the vowel after it.
  const std::string& p = t.phonemes[static_cast<size_t>(t.stressed)];
  if (!IsVowelPhoneme(p) && p != "y" && p != "w") --vowelsAfter;
  return vowelsAfter;
}

// espeak writes every nasal e with a glide; the engine only where it is heard.
void DropGlideAfterNasalE(TTranscription& t) {
  for (size_t i = 1; i < t.phonemes.size(); ++i) {
    if (t.phonemes[i] == "y" && t.phonemes[i - 1] == "en") {
      t.phonemes.erase(t.phonemes.begin() + static_cast<long>(i));
      if (t.stressed > static_cast<int>(i)) --t.stressed;
      --i;
    }
  }
}

// espeak writes lh and an l before an i glide alike (lj), so the two are one
// sound here; and its l at a syllable's end is the vocalized l, our w.
void MergeLateralGlide(TTranscription& t) {
  for (size_t i = 0; i + 1 < t.phonemes.size(); ++i) {
    if (t.phonemes[i] == "l" && t.phonemes[i + 1] == "y") {
      t.phonemes[i] = "L";
      t.phonemes.erase(t.phonemes.begin() + static_cast<long>(i) + 1);
      if (t.stressed > static_cast<int>(i)) --t.stressed;
    }
  }
}

void VocalizeCodaL(TTranscription& t) {
  for (size_t i = 0; i < t.phonemes.size(); ++i) {
    if (t.phonemes[i] != "l") continue;
    // before a vowel, or before the glide w (concluiu), the l starts a syllable
    const bool beforeVowel = i + 1 < t.phonemes.size() &&
                             (IsVowelPhoneme(t.phonemes[i + 1]) || t.phonemes[i + 1] == "w");
    if (!beforeVowel) t.phonemes[i] = "w";
  }
}

std::string Join(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& p : v) s += (s.empty() ? "" : " ") + p;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: tts-agree DATA_DIR WORDS ESPEAK [FAILURES]\n");
    return 2;
  }
  SetProsodyMessageSink([](const std::string& text, const std::string&) {
    std::fprintf(stderr, "%s\n", cp1252::ToUtf8(text).c_str());
  });
  if (LoadEngineData(argv[1], "portug") != TEngineDataResult::Ok) {
    std::fprintf(stderr, "tts-agree: cannot load the engine data in %s\n", argv[1]);
    return 1;
  }
  std::ifstream words(argv[2]), espeak(argv[3]);
  std::ofstream failures(argc > 4 ? argv[4] : "/dev/null");
  std::string word, reference;
  int total = 0, stressSame = 0, phonemesSame = 0;
  while (std::getline(words, word) && std::getline(espeak, reference)) {
    TTranscription ours = FromEngine(word), theirs = FromEspeak(reference);
    DropGlideAfterNasalE(ours);
    DropGlideAfterNasalE(theirs);
    MergeLateralGlide(ours);
    MergeLateralGlide(theirs);
    VocalizeCodaL(theirs);
    ++total;
    bool stressOk = StressFromEnd(ours) == StressFromEnd(theirs);
    bool phonemesOk = ours.phonemes == theirs.phonemes;
    stressSame += stressOk;
    phonemesSame += phonemesOk;
    if (!stressOk || !phonemesOk)
      failures << word << "\t" << (stressOk ? "" : "STRESS ") << (phonemesOk ? "" : "PHON ") << "\t"
               << Join(ours.phonemes) << "\t|\t" << Join(theirs.phonemes) << "\t" << reference << "\n";
  }
  if (total == 0) {
    std::fprintf(stderr, "tts-agree: no words\n");
    return 1;
  }
  std::printf("words %d\nstress agreement %.2f %%\nphoneme agreement %.2f %%\n", total,
              100.0 * stressSame / total, 100.0 * phonemesSame / total);
  return 0;
}
