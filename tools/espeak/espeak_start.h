// SPDX-License-Identifier: GPL-3.0-or-later
// espeak-ng started the way every tool renders with it: synchronous output
// with phoneme events, the Brazilian Portuguese voice (else European), and
// the tool's callback. Each tool then sets its own rate and pitch.
#pragma once

#include <espeak-ng/speak_lib.h>

// The sample rate espeak-ng renders at; 0 when it or the voice cannot start.
int StartPortugueseEspeak(t_espeak_callback* callback);
