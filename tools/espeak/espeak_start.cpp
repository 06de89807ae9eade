// SPDX-License-Identifier: GPL-3.0-or-later
#include "espeak_start.h"

#include <cstring>

// Renders phoneme strings to samples and phoneme events through espeak-ng. StartPhonemeRenderer
// has to succeed first, as it registers Collect; RenderPhonemes then points Current at its own
// result while espeak-ng hands Collect the output. Current is shared, so renders must not overlap.
int StartPortugueseEspeak(t_espeak_callback* callback) {
  const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_PHONEME_EVENTS);
  if (rate <= 0) return 0;
  if (espeak_SetVoiceByName("pt-br") != EE_OK && espeak_SetVoiceByName("pt") != EE_OK) return 0;
  espeak_SetSynthCallback(callback);
  return rate;
}

namespace {

TEspeakRender* Current = nullptr;

int Collect(short* wav, int n, espeak_EVENT* e) {
  if (!Current) return 0;
  if (wav && n > 0) Current->samples.insert(Current->samples.end(), wav, wav + n);
  for (; e && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
    if (e->type != espeakEVENT_PHONEME) continue;
    // The ninth byte stays zero and ends a name that fills all eight.
    char id[9] = {};
    std::memcpy(id, e->id.string, 8);
    Current->events.push_back({id, e->sample});
  }
  return 0;
}

}  // namespace

int StartPhonemeRenderer() { return StartPortugueseEspeak(Collect); }

TEspeakRender RenderPhonemes(const std::string& phonemes) {
  TEspeakRender r;
  Current = &r;
  const std::string text = "[[" + phonemes + "]]";
  espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_AUTO | espeakPHONEMES, nullptr,
               nullptr);
  // Output has to be finished before Current lets go of r.
  espeak_Synchronize();
  Current = nullptr;
  return r;
}
