// SPDX-License-Identifier: GPL-3.0-or-later
#include "espeak_start.h"

int StartPortugueseEspeak(t_espeak_callback* callback) {
  const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_PHONEME_EVENTS);
  if (rate <= 0) return 0;
  if (espeak_SetVoiceByName("pt-br") != EE_OK && espeak_SetVoiceByName("pt") != EE_OK) return 0;
  espeak_SetSynthCallback(callback);
  return rate;
}
