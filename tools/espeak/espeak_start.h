// SPDX-License-Identifier: GPL-3.0-or-later
// espeak-ng started the way every tool renders with it: synchronous output
// with phoneme events, the Brazilian Portuguese voice (else European), and
// the tool's callback. Each tool then sets its own rate and pitch.
#pragma once

#include <espeak-ng/speak_lib.h>

#include <string>
#include <utility>
#include <vector>

// The sample rate espeak-ng renders at; 0 when it or the voice cannot start.
int StartPortugueseEspeak(t_espeak_callback* callback);

// What espeak-ng made of one phoneme string: its samples and, for each
// phoneme, its name and first sample.
struct TEspeakRender {
  std::vector<short> samples;
  std::vector<std::pair<std::string, int>> events;
};

// Starts espeak-ng as above with a callback that collects into a render.
int StartPhonemeRenderer();
// Renders espeak-ng phoneme mnemonics ("[[...]]" input), synchronously.
TEspeakRender RenderPhonemes(const std::string& phonemes);
