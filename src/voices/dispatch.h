// SPDX-License-Identifier: GPL-3.0-or-later
// One interface over the system voices: the start chooses a voice by its
// type and every later call is forwarded to it.
#pragma once

#include "speech/voice_type.h"

#include <string>

// True when the voice is ready; it then returns only once the voice is idle.
bool SynthStart(int voice, int speed, int pitch, TVoiceType type);
void SynthSpeak(const std::string& text);
// Pumps messages first, then asks the voice. Mode 1: texts still waiting;
// 0: also sound still playing.
bool SynthBusy(int mode);
void SynthStop();
void SynthEnd();
// The chosen voice as the user is told it, and why its start failed or it
// stopped speaking (empty while it works); Windows-1252.
std::string SynthName();
std::string SynthProblem();

// The operations of one voice as the dispatch calls them.
struct TSynthVoice {
  bool (*start)(int voice, int speed, int pitch) = nullptr;
  void (*speak)(const std::string& text) = nullptr;
  bool (*busy)(int mode) = nullptr;
  void (*stop)() = nullptr;
  void (*end)() = nullptr;
  std::string (*problem)() = nullptr;
};
namespace dispatch {

struct TState {
  // The type given to the last SynthStart; the version-4 service until the
  // first start.
  TVoiceType SynthType = TVoiceType::Sapi4;
  // The voices of each kind; tests may put others in.
  TSynthVoice EngineVoice, Sapi5Voice, Sapi4Voice;
};
extern TState State;
void Reset();

}  // namespace dispatch

// At program start: the engine reads its settings and the dispatch becomes
// the speech core's system voice.
void VoicesStartup();
