// The diphone voice. Until the database reader is in, the voice opens and
// says nothing.
#include "speech/diphone.h"

std::string DiphoneDir;
std::string DiphoneBaseName;
int DiphoneCut = 0;
int DiphoneMinimum = 0;
int WordGap = 0;

int DiphoneOpen() { return 0; }
void DiphoneClose() {}
void DiphoneSpeak(const std::string&) {}
