// No version-4 speech service is reachable yet: the start fails, so the
// speech core keeps the built-in voice and nothing else is ever called.
#include "voices/sapi4.h"

bool Sapi4Start(int, int, int) { return false; }
void Sapi4Speak(const std::string&) {}
bool Sapi4Busy(int) { return false; }
void Sapi4Stop() {}
void Sapi4End() {}
