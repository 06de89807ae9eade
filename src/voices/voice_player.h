// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Utterances of a system voice played one after another through wave
// playback, on the program's thread. The voice learns when each one starts
// and ends sounding; a reset drops them all and silences the device.
#include <cstdint>
#include <deque>
#include <vector>

struct TUtterance {
  std::vector<int16_t> samples;  // mono
  uint32_t rate = 22050;
  uintptr_t owner = 0;
  void (*started)(uintptr_t owner) = nullptr;
  void (*ended)(uintptr_t owner) = nullptr;
};

void PlayerQueue(TUtterance u);
void PlayerReset();

namespace voice_player {

struct TState {
  std::deque<TUtterance> Waiting;
  TUtterance Current;
  bool Sounding = false;
  bool Feeding = false;  // samples are being handed to the device
};
extern TState State;
// Forgets every utterance without telling its voice (PlayerReset tells).
void Reset();

}  // namespace voice_player
