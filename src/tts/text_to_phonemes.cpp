// SPDX-License-Identifier: GPL-3.0-or-later
#include "tts/text_to_phonemes.h"

#include "tts/charset.h"
#include "tts/letter_to_sound.h"
#include "tts/normalise.h"
#include "tts/prosody.h"
#include "tts/transcribe.h"

// Loads the engine's tables, then runs a text through the stages that use them, each stage taking
// the previous one's result. LoadEngineData has to succeed before TextToPhonemeLines is called,
// and its result tells which group of files failed.
TEngineDataResult LoadEngineData(const std::string& dir, const std::string& base) {
  std::string stem = dir;
  // An empty dir gets no slash, which would make the path start at the root; "data" and "x" give
  // "data/x".
  if (!stem.empty() && stem.back() != '/' && stem.back() != '\\') stem += '/';
  stem += base;
  if (!LoadLetterToSound(stem + ".nrl", stem + ".exc")) return TEngineDataResult::RulesFailed;
  if (!LoadAbbreviations(stem + ".abr")) return TEngineDataResult::AbbreviationsFailed;
  if (!LoadProsody(stem + ".pro") || !LoadDiphoneList(stem + ".dfn"))
    return TEngineDataResult::ProsodyFailed;
  return TEngineDataResult::Ok;
}

std::vector<std::string> TextToPhonemeLines(const std::string& text, double pitchFactor,
                                            double durationFactor) {
  if (TtsTrim(text).empty()) return {};
  std::vector<std::string> tokens = ChooseIntonation(Tokenize(NormaliseText(text)));
  return BuildPhonemeLines(TranscribeTokens(tokens), pitchFactor, durationFactor);
}
