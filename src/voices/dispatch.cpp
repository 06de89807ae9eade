// SPDX-License-Identifier: GPL-3.0-or-later
#include "voices/dispatch.h"

#include "console/keyboard.h"
#include "console/tones.h"
#include "speech/speech.h"
#include "tts/engine.h"
#include "voices/sapi4.h"
#include "voices/sapi5.h"

int SynthType = VoiceTypeNumber(TVoiceType::Sapi4);

// Every voice speaks on the sound device: the engine gets no output file.
TSynthVoice EngineVoice{
    [](int voice, int speed, int pitch) { return LirafonStart(voice, speed, pitch, "") != 0; },
    LirafonSpeak, [](int) { return LirafonBusy(); }, LirafonStop, LirafonEnd, LirafonProblem};
TSynthVoice Sapi5Voice{[](int voice, int speed, int) { return Sapi5Start(voice, speed); },
                       Sapi5Speak, [](int) { return Sapi5Busy(); }, Sapi5Stop, Sapi5End, Sapi5Problem};
TSynthVoice Sapi4Voice{Sapi4Start, Sapi4Speak, Sapi4Busy, Sapi4Stop, Sapi4End, Sapi4Problem};

namespace {

const TSynthVoice& Chosen() {
  switch (VoiceTypeOf(SynthType)) {
    case TVoiceType::Engine: return EngineVoice;
    case TVoiceType::Sapi5: return Sapi5Voice;
    case TVoiceType::Sapi4: break;
  }
  return Sapi4Voice;
}

const TSystemVoice DispatchTable{
    [](int voice, int speed, int pitch, int type) { return SynthStart(voice, speed, pitch, type); },
    SynthEnd, SynthSpeak, SynthBusy, SynthStop, SynthName, SynthProblem};

}  // namespace

bool SynthStart(int voice, int speed, int pitch, int type) {
  SynthType = type;
  const TSynthVoice& v = Chosen();
  if (!v.start || !v.start(voice, speed, pitch)) return false;
  while (SynthBusy(1)) Pause(50);
  return true;
}

void SynthSpeak(const std::string& text) {
  if (const auto speak = Chosen().speak) speak(text);
}

bool SynthBusy(int mode) {
  PumpMessages();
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
  switch (SynthType) {
    case 3: return "o motor de fala";
    case 5: return five;
    default: return four;
  }
}

std::string SynthProblem() {
  const auto problem = Chosen().problem;
  return problem ? problem() : std::string();
}

void VoicesStartup() {
  LoadLirafonSettings();
  SystemVoice = &DispatchTable;
}
