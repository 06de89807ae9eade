// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The version-4 system voice: the N-th installed voice, whole texts spoken in
// the background, progress followed through two notification sinks.
#include "voices/sapi4_objects.h"

#include <string>
#include <vector>

bool Sapi4Start(int voice, int speed, int pitch);
void Sapi4Speak(const std::string& text);
bool Sapi4Busy(int mode);
void Sapi4Stop();
void Sapi4End();
// Why the last start failed or the voice stopped speaking (Windows-1252);
// empty while it works. A voice with a problem is never busy.
std::string Sapi4Problem();

namespace sapi4_adapter {

struct TState {
  // Texts handed to the service and not yet done, and whether its sound
  // plays: what the two notification sinks report.
  int SapiPendingTexts = 0;
  bool SapiAudioPlaying = false;
  sapi4::IAudioMultiMediaDevice* AudioDest = nullptr;
  sapi4::ITTSEnumA* VoiceEnum = nullptr;
  sapi4::TTSMODEINFOA SelectedMode;
  sapi4::ITTSCentralA* Central = nullptr;
  uint32_t NotifyKey = 0;
  sapi4::ITTSBufNotifySink* BufSink = nullptr;
  sapi4::ITTSNotifySinkA* Sink = nullptr;
  std::vector<char> TextBuffer;
  std::string Problem;  // why the last start failed
};
extern TState State;
// Forgets the service's objects without releasing them (Sapi4End releases).
void Reset();

}  // namespace sapi4_adapter
