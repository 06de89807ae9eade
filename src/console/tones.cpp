// SPDX-License-Identifier: GPL-3.0-or-later
// A looping square-wave tone through the simple sound player, the pause that
// keeps the window answering, and the local clock.
#include "console/tones.h"

#include "console/keyboard.h"
#include "platform/platform.h"
#include "platform/wave_image.h"

#include <vector>

namespace tones {
namespace {
// Builds a square wave as a WAV image in memory and has it looped until stopped, and offers a
// pause and clock readings. ToneBuffer is both the image and the sign that a tone sounds:
// StartTone stops an earlier tone before filling it, and StopTone and Reset leave the player alone
// while it is empty.
struct TState {
  std::vector<uint8_t> ToneBuffer;  // empty: no tone
};
TState State;
}  // namespace
}  // namespace tones

namespace {

tones::TState& S = tones::State;
constexpr int ToneBufferSize = 11071;
constexpr int HeaderSize = 44;
constexpr int SampleRate = 11025;

}  // namespace

void tones::Reset() {
  StopTone();
  State = TState();
}

void StartTone(unsigned frequency) {
  if (!S.ToneBuffer.empty()) StopTone();
  // Outside 1..11025 Hz the period is undefined or zero.
  if (frequency == 0 || frequency > SampleRate) return;
  S.ToneBuffer.assign(ToneBufferSize, 128);
  uint8_t* b = S.ToneBuffer.data();
  const int period = SampleRate / frequency;
  const int half = period / 2;
  int n = 0;
  int start = HeaderSize;
  while (start <= SampleRate - period) {
    for (int i = 0; i < half; ++i) b[start + i] = 96;
    // One sample more than the period is written, because starts round down from the exact
    // position: at 1000 Hz the period is 11, but the 40th cycle runs from 429 to 441 past the
    // header, a step of 12.
    for (int i = half; i <= period; ++i) b[start + i] = 160;
    ++n;
    start = HeaderSize + static_cast<int>(static_cast<long>(n) * SampleRate / frequency);
  }
  b[start - 1] = 128;
  plat::WriteWaveHeader(b, plat::PcmWaveFormat(SampleRate, 8, 1), static_cast<uint32_t>(start - HeaderSize));
  plat::PlaySoundLoop(b, static_cast<size_t>(start));
}

void StopTone() {
  if (S.ToneBuffer.empty()) return;
  // The player is stopped before the storage it was given is freed.
  plat::StopSound();
  S.ToneBuffer.clear();
  S.ToneBuffer.shrink_to_fit();
}

void Pause(unsigned milliseconds) {
  plat::Sleep(milliseconds);
  PumpMessages();
}

void ReadClockDate(int& year, int& month, int& day, int& weekday) {
  plat::LocalTime t = plat::GetLocalTime();
  year = t.year;
  month = t.month;
  day = t.day;
  weekday = t.weekday;
}

void ReadClockTime(int& hour, int& minute, int& second, int& hundredths) {
  plat::LocalTime t = plat::GetLocalTime();
  hour = t.hour;
  minute = t.minute;
  second = t.second;
  hundredths = t.milliseconds / 10;
}

const uint8_t* ToneBufferData() { return S.ToneBuffer.empty() ? nullptr : S.ToneBuffer.data(); }
