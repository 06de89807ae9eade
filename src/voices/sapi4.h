// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The version-4 system voice: the N-th installed voice, whole texts spoken in
// the background, progress followed through two notification sinks.
#include <string>

bool Sapi4Start(int voice, int speed, int pitch);
void Sapi4Speak(const std::string& text);
bool Sapi4Busy(int mode);
void Sapi4Stop();
void Sapi4End();
// Why the last start failed or the voice stopped speaking (Windows-1252);
// empty while it works. A voice with a problem is never busy.
std::string Sapi4Problem();

extern int SapiPendingTexts;
extern bool SapiAudioPlaying;
