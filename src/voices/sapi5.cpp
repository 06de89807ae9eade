// No version-5 speech service is reachable yet: the start fails, so the
// speech core keeps the built-in voice and nothing else is ever called.
#include "voices/sapi5.h"

bool Sapi5Start(int, int) { return false; }
void Sapi5Speak(const std::string&) {}
bool Sapi5Busy() { return false; }
void Sapi5Stop() {}
void Sapi5End() {}
