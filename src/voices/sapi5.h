// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The version-5 system voice: an installed voice by number (one named
// Raquel when the number does not fit), texts spoken asynchronously, the end
// of speech learnt from the voice's completion event.
#include "platform/platform.h"
#include "voices/sapi5_objects.h"

#include <string>

bool Sapi5Start(int voice, int speed);
void Sapi5Speak(const std::string& text);
bool Sapi5Busy();
void Sapi5Stop();
void Sapi5End();
// Why the last start failed or the service stopped speaking (Windows-1252);
// empty while it works. A voice with a problem is never busy.
std::string Sapi5Problem();

namespace sapi5_adapter {

struct TState {
  sapi5::ISpeechVoice* Voice = nullptr;
  plat::EventHandle SapiDoneEvent = 0;  // set by the voice when it has spoken all
  std::string Problem;                  // why the last start failed, or the service went
};
extern TState State;
// Forgets the voice without releasing it (Sapi5End releases).
void Reset();

}  // namespace sapi5_adapter
