// The version-4 system speech service.
#pragma once

#include <string>

// True when a voice of the service is ready.
bool Sapi4Start(int voice, int speed, int pitch);
void Sapi4Speak(const std::string& text);
// Mode 1: texts still waiting; any other: also sound still playing.
bool Sapi4Busy(int mode);
void Sapi4Stop();
void Sapi4End();
