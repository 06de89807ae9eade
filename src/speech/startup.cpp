#include "speech/startup.h"

void SpeechStart(int, const std::string&) {}
void SpeechEnd() {}
