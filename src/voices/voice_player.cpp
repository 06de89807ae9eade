// SPDX-License-Identifier: GPL-3.0-or-later
#include "voices/voice_player.h"

#include "console/keyboard.h"
#include "wave/wave.h"

namespace voice_player {

TState State;

void Reset() { State = TState{}; }

}  // namespace voice_player

using voice_player::State;

namespace {

void EndCurrent() {
  State.Sounding = false;
  TUtterance done = std::move(State.Current);
  State.Current = TUtterance{};
  if (done.ended) done.ended(done.owner);
}

void StartNext();

void DropWaiting() {
  std::deque<TUtterance> dropped;
  dropped.swap(State.Waiting);
  for (TUtterance& u : dropped)
    if (u.ended) u.ended(u.owner);
}

void Idle() {
  if (!State.Sounding || State.Feeding) return;
  EndCurrent();
  // The device was stopped under us for a key: nothing queued may follow.
  if (KeyAvailable()) {
    DropWaiting();
    return;
  }
  StartNext();
}

void StartNext() {
  while (!State.Sounding && !State.Waiting.empty()) {
    State.Current = std::move(State.Waiting.front());
    State.Waiting.pop_front();
    State.Sounding = true;
    if (State.Current.started) State.Current.started(State.Current.owner);
    wave::State.WaveIdleProc = Idle;
    State.Feeding = true;
    PlaySamples(reinterpret_cast<const uint8_t*>(State.Current.samples.data()),
                static_cast<uint32_t>(State.Current.samples.size() * 2), State.Current.rate, 16, 1);
    State.Feeding = false;
    // Nothing reached the device (a key was waiting, or it had already
    // played out): the utterance is over.
    if (WaveBlocksQueued() == 0) EndCurrent();
  }
}

}  // namespace

void PlayerQueue(TUtterance u) {
  State.Waiting.push_back(std::move(u));
  StartNext();
}

void PlayerReset() {
  std::deque<TUtterance> dropped;
  dropped.swap(State.Waiting);
  State.Feeding = true;  // the blocks handed back by the reset end nothing by themselves
  StopWave();
  State.Feeding = false;
  if (State.Sounding) EndCurrent();
  for (TUtterance& u : dropped)
    if (u.ended) u.ended(u.owner);
}
