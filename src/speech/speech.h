// SPDX-License-Identifier: GPL-3.0-or-later
// The speech core: the one place through which the system makes a sound.
#pragma once

#include "diphone/diphone.h"
#include "speech/voice_type.h"
#include "wave/wave.h"

#include <cstdint>
#include <string>

void SpeakText(const std::string& text);
void SpeakWrite(const std::string& text);
void SpeakWriteLn(const std::string& text);
void SpeakChar(uint8_t code);
void SpeakLetters(const std::string& text);
void PlayWord(const std::string& name);
bool WordExists(const std::string& name);
void PlayBeep();
void PlayClick();
void PlayBufferAndWait(const TWaveBuffer& buffer);
bool SpeechBusy();
void StopSpeech();
uint8_t ReadKeyAndSpeak();
void DiscardKeys();
std::string UpperCaseText(const std::string& text);
// Sleeps ms in 50 ms steps while no key waits.
void PunctuationPause(int ms);

// The system voices plug in here (the synthesizer dispatch installs its
// table); while none is installed every text goes to the built-in voice.
struct TSystemVoice {
  bool (*start)(int voice, int speed, int pitch, TVoiceType type) = nullptr;
  void (*end)() = nullptr;
  void (*speak)(const std::string& text) = nullptr;
  bool (*busy)(int mode) = nullptr;
  void (*stop)() = nullptr;
  // The voice's name for the user, and why it failed (empty while it
  // works); Windows-1252.
  std::string (*name)() = nullptr;
  std::string (*problem)() = nullptr;
};

// A system voice that failed to start or stopped speaking: the screen,
// standard error and the built-in voice say which and why, once a run, and
// the built-in voice speaks from then on. started tells which of the two.
void SystemVoiceFailed(bool started);
// A new run (tests): the next failure is told again.
void ForgetVoiceFailure();

// Each sound the core asks for, in order, one line each: "char 65",
// "word _zero", "number _vinte", "group guarda ", "pause 150", "click",
// "system TEXT" (a whole text handed to the system voice),
// "beep". Null when nobody listens (tests and tracing set it).
using SpeechTraceProc = void (*)(const std::string& event);
void TraceSpeech(const std::string& event);

// The click noise: 256 samples, the first 64 of them noise.
TWaveBuffer MakeClickBuffer();

namespace speech_core {

struct TState {
  // Set by speech start-up.
  bool SystemVoiceActive = false;
  TVoiceType SystemVoiceType = TVoiceType::Sapi4;
  // TIPOSAPI as written, which the failure report shows.
  int SystemVoiceSetting = VoiceTypeNumber(TVoiceType::Sapi4);
  bool SystemVoicePending = true;  // a text went to the system voice after the last wave
  int PeriodPause = 250, CommaPause = 150, ColonPause = 200;  // milliseconds
  std::string WordsDir;    // "" or ends with "\"
  std::string LettersDir;  // "" or ends with "\"
  TWaveBuffer ClickBuffer = MakeClickBuffer();
  const TSystemVoice* SystemVoice = nullptr;
  SpeechTraceProc SpeechTrace = nullptr;
  // Ends the built-in voice's loop; lives for one SpeakText.
  bool StopRequested = false;
  // The last text handed to the system voice: the built-in voice says it
  // again when the system voice fails before it is done.
  std::string HandedText;
  bool VoiceFailureTold = false;
  std::string ScreenLineOwed;  // the failure's line, for the screen's next line start
};
extern TState State;
void Reset();

}  // namespace speech_core
