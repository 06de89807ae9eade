// SPDX-License-Identifier: GPL-3.0-or-later
#include "voices/dispatch.h"

#include "console/keyboard.h"
#include "console/tones.h"
#include "speech/speech.h"
#include "tts/engine.h"
#include "voices/sapi4.h"
#include "voices/sapi5.h"

namespace dispatch {

namespace {

// Forwards the speech core's calls to one of three voices through tables of function pointers.
// SynthStart records the voice type, and Chosen looks up the table again on each call, so
// speaking, stopping and ending reach the voice last started. VoicesStartup gives the speech core
// DispatchTable, whose entries lead back to the Synth functions.
TState Initial() {
  TState s;
  // Every voice speaks on the sound device: the engine gets no output file.
  s.EngineVoice = {[](int voice, int speed, int pitch) { return LirafonStart(voice, speed, pitch, "") != 0; },
                   LirafonSpeak, [](int) { return LirafonBusy(); }, LirafonStop, LirafonEnd, LirafonProblem};
  // Sapi5Start takes no pitch, so the value is dropped here.
  s.Sapi5Voice = {[](int voice, int speed, int) { return Sapi5Start(voice, speed); },
                  Sapi5Speak, [](int) { return Sapi5Busy(); }, Sapi5Stop, Sapi5End, Sapi5Problem};
  s.Sapi4Voice = {Sapi4Start, Sapi4Speak, Sapi4Busy, Sapi4Stop, Sapi4End, Sapi4Problem};
  return s;
}

}  // namespace

TState State = Initial();

void Reset() { State = Initial(); }

}  // namespace dispatch

using dispatch::State;

namespace {

const TSynthVoice& Chosen() {
  switch (State.SynthType) {
    case TVoiceType::Engine: return State.EngineVoice;
    case TVoiceType::Sapi5: return State.Sapi5Voice;
    case TVoiceType::Sapi4: break;
  }
  return State.Sapi4Voice;
}

const TSystemVoice DispatchTable{
    [](int voice, int speed, int pitch, TVoiceType type) { return SynthStart(voice, speed, pitch, type); },
    SynthEnd, SynthSpeak, SynthBusy, SynthStop, SynthName, SynthProblem};

}  // namespace

bool SynthStart(int voice, int speed, int pitch, TVoiceType type) {
  // Set before Chosen reads it, and kept when the start fails, so that SynthProblem then asks the
  // voice that failed.
  State.SynthType = type;
  const TSynthVoice& v = Chosen();
  // A voice without a start function counts as failed. After a successful start the loop waits in
  // mode 1, for waiting texts and not for sound still playing.
  if (!v.start || !v.start(voice, speed, pitch)) return false;
  while (SynthBusy(1)) Pause(50);
  return true;
}

void SynthSpeak(const std::string& text) {
  if (const auto speak = Chosen().speak) speak(text);
}

bool SynthBusy(int mode) {
  PumpMessages();
  // A voice without this function counts as idle, which also lets the wait in SynthStart end.
  const auto busy = Chosen().busy;
  return busy && busy(mode);
}

void SynthStop() {
  if (const auto stop = Chosen().stop) stop();
}

void SynthEnd() {
  if (const auto end = Chosen().end) end();
}

std::string SynthName() {
#ifdef _WIN32
  const char* four = "SAPI 4";
  const char* five = "SAPI 5";
#else
  const char* four = "espeak-ng";
  const char* five = "speech-dispatcher";
#endif
  switch (State.SynthType) {
    case TVoiceType::Engine: return "o motor de fala";
    case TVoiceType::Sapi5: return five;
    case TVoiceType::Sapi4: break;
  }
  return four;
}

std::string SynthProblem() {
  const auto problem = Chosen().problem;
  return problem ? problem() : std::string();
}

void VoicesStartup() {
  LoadLirafonSettings();
  speech_core::State.SystemVoice = &DispatchTable;
}
