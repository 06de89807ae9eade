// The version-5 system speech service.
#pragma once

#include <string>

// True when a voice of the service is ready. The pitch is not used.
bool Sapi5Start(int voice, int speed);
void Sapi5Speak(const std::string& text);
bool Sapi5Busy();
void Sapi5Stop();
void Sapi5End();
