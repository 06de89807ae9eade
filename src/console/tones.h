// SPDX-License-Identifier: GPL-3.0-or-later
// A looping square-wave tone, a pause that keeps the window responsive, and
// the clock.
#pragma once

#include <cstdint>

void StartTone(unsigned frequency);
void StopTone();
void Pause(unsigned milliseconds);
void ReadClockDate(int& year, int& month, int& day, int& weekday);
void ReadClockTime(int& hour, int& minute, int& second, int& hundredths);
namespace tones {
// Program start: no tone sounding.
void Reset();
}  // namespace tones

// The current tone's wave image (nullptr when none sounds), for tests.
const uint8_t* ToneBufferData();
