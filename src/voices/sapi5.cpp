// SPDX-License-Identifier: GPL-3.0-or-later
#include "voices/sapi5.h"

#include "console/tones.h"
#include "console/window.h"
#include "platform/cp1252.h"
#include "platform/platform.h"
#include "voices/sapi5_objects.h"

namespace sapi5_adapter {

TState State;

void Reset() { State = TState{}; }

}  // namespace sapi5_adapter

using sapi5_adapter::State;

namespace {

using namespace sapi5;

// The service is gone when the voice says so; the reason is kept.
bool ServiceGone() {
  if (!State.Problem.empty()) return true;
  std::string why;
  if (!State.Voice || !Failed(State.Voice->Health(why))) return false;
  State.Problem = why.empty() ? W("o serviço de voz deixou de responder") : why;
  return true;
}

void ReleaseVoice() {
  if (State.Voice) State.Voice->Release();
  State.Voice = nullptr;
  State.SapiDoneEvent = 0;
}

}  // namespace

bool Sapi5Start(int n, int speed) {
  ReleaseVoice();
  State.Problem.clear();
  if (Failed(CreateVoice(State.Voice)) || !State.Voice) {
    State.Voice = nullptr;
    State.Problem = ServiceProblem().empty() ? W("o serviço de voz não pôde ser contatado") : ServiceProblem();
    return false;
  }
  State.Voice->SetEventInterests(SVEAllEvents);
  ISpeechObjectTokens* tokens = nullptr;
  long count = 0;
  if (Failed(State.Voice->GetVoices("", "", tokens)) || !tokens || Failed(tokens->Count(count)) || count == 0) {
    if (tokens) tokens->Release();
    ReleaseVoice();
    State.Problem = W("o serviço não tem nenhuma voz instalada");
    return false;
  }
  if (n > count || n < 1) {
    n = 0;
    for (long i = 0; i < count; ++i) {
      ISpeechObjectToken* t = nullptr;
      std::string name;
      if (Failed(tokens->Item(i, t)) || !t) continue;
      const bool raquel = !Failed(t->GetAttribute("Name", name)) && name.find("Raquel") != std::string::npos;
      t->Release();
      if (raquel) {
        n = static_cast<int>(i) + 1;
        break;
      }
    }
  }
  ISpeechObjectToken* chosen = nullptr;
  bool ok = !Failed(tokens->Item(n < 1 ? 0 : n - 1, chosen)) && chosen && !Failed(State.Voice->SetVoice(chosen));
  if (chosen) chosen->Release();
  tokens->Release();
  if (!ok) {
    ReleaseVoice();
    State.Problem = W("a voz ") + std::to_string(n) + W(" não pôde ser escolhida");
    return false;
  }
  State.Voice->SetRate(speed);  // a voice that refuses keeps its own rate
  if (Failed(State.Voice->SpeakCompleteEvent(State.SapiDoneEvent))) {
    ReleaseVoice();
    State.Problem = W("o serviço de voz não dá o aviso de fim da fala");
    return false;
  }
  return true;
}

void Sapi5Speak(const std::string& text) {
  if (!State.Voice || ServiceGone()) return;
  unsigned long stream = 0;
  if (Failed(State.Voice->Speak(text.empty() ? " " : text, SVSFlagsAsync | SVSFIsNotXML, stream)) && !ServiceGone())
    plat::MessageBeep();
}

bool Sapi5Busy() {
  if (!State.Voice || ServiceGone()) return false;
  // No wait here: the voice's end posts the wake-up, so the caller's wait
  // for messages ends at once at a key or at that end. A service that dies
  // says nothing, so twice a second it is asked again.
  switch (plat::WakeOnSignal(State.SapiDoneEvent, window::State.ConsoleWindow, plat::MsgVoiceWake, 500)) {
    case plat::EventWake::Signalled:
      return false;
    case plat::EventWake::Armed:
      return true;
    case plat::EventWake::Unable:
      break;
  }
  // A real service under the virtual clock: looked at every 20 ms.
  if (plat::WaitForEvent(State.SapiDoneEvent, 20)) return false;
  plat::PostMessage(window::State.ConsoleWindow, plat::MsgVoiceWake, 0, 0);
  return true;
}

void Sapi5Stop() {
  if (!State.Voice || ServiceGone()) return;
  unsigned long stream = 0;
  State.Voice->Speak(" ", SVSFPurgeBeforeSpeak, stream);
  Pause(50);
}

void Sapi5End() {
  // A service that never reports the end must not keep the program from
  // closing: after a minute what is left is purged.
  for (int waited = 0; Sapi5Busy(); waited += 300) {
    if (waited >= 60000) {
      Sapi5Stop();
      break;
    }
    Pause(300);
  }
  ReleaseVoice();
}

std::string Sapi5Problem() { return State.Problem; }
