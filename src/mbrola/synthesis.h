// SPDX-License-Identifier: GPL-3.0-or-later
// Diphone concatenation by pitch-synchronous overlap-add.
//
// Each phoneme of the output is made of the second half of the diphone that
// leads into it and the first half of the diphone that leads out of it,
// each half stretched to its share of the phoneme's duration. Output pitch
// marks follow the pitch points, interpolated; at every mark a two-period
// grain of the database, centred on its nearest pitch mark, is added. Both
// diphones hold the phoneme's centre with a margin, and around it their
// grains are cross-faded: the marks sit at the same phase of every period,
// so the join matches in phase; the two diphones' levels at the centre are
// matched by gains that ramp over the phoneme, and the fade does the rest.
#pragma once

#include <cstdint>
#include <vector>

#include "mbrola/phoneme_line.h"
#include "mbrola/voice_db.h"

namespace mbr {

// Starts over with a voice (or none): everything pending is dropped.
void SynthReset(const TVoice* voice);
// Queues a phoneme by its number in the voice; pitch positions in percent.
void SynthAppend(int phoneme, double durationMs, const std::vector<TPitchPoint>& points);
// The phonemes queued so far are complete: they end in silence.
void SynthFlush();
// Up to count samples at the voice's rate; fewer (or 0) when no more are
// ready until more phonemes or a flush come.
size_t SynthRead(float* out, size_t count);
// The number of the last phoneme of the sequence still open, or -1.
int SynthLastPhoneme();

}  // namespace mbr
