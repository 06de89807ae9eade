// SPDX-License-Identifier: GPL-3.0-or-later
#include "voices/voice_player.h"

#include "console/keyboard.h"
#include "wave/wave.h"

#include <deque>

namespace {

std::deque<TUtterance> Waiting;
TUtterance Current;
bool Sounding = false;
bool Feeding = false;

void EndCurrent() {
  Sounding = false;
  TUtterance done = std::move(Current);
  Current = TUtterance{};
  if (done.ended) done.ended(done.owner);
}

void StartNext();

void DropWaiting() {
  std::deque<TUtterance> dropped;
  dropped.swap(Waiting);
  for (TUtterance& u : dropped)
    if (u.ended) u.ended(u.owner);
}

void Idle() {
  if (!Sounding || Feeding) return;
  EndCurrent();
  // The device was stopped under us for a key: nothing queued may follow.
  if (KeyAvailable()) {
    DropWaiting();
    return;
  }
  StartNext();
}

void StartNext() {
  while (!Sounding && !Waiting.empty()) {
    Current = std::move(Waiting.front());
    Waiting.pop_front();
    Sounding = true;
    if (Current.started) Current.started(Current.owner);
    WaveIdleProc = Idle;
    Feeding = true;
    PlaySamples(reinterpret_cast<const uint8_t*>(Current.samples.data()),
                static_cast<uint32_t>(Current.samples.size() * 2), Current.rate, 16, 1);
    Feeding = false;
    // Nothing reached the device (a key was waiting, or it had already
    // played out): the utterance is over.
    if (WaveBlocksQueued() == 0) EndCurrent();
  }
}

}  // namespace

void PlayerQueue(TUtterance u) {
  Waiting.push_back(std::move(u));
  StartNext();
}

void PlayerReset() {
  std::deque<TUtterance> dropped;
  dropped.swap(Waiting);
  Feeding = true;  // the blocks handed back by the reset end nothing by themselves
  StopWave();
  Feeding = false;
  if (Sounding) EndCurrent();
  for (TUtterance& u : dropped)
    if (u.ended) u.ended(u.owner);
}
