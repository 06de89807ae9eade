// Text to phonetic segments. Until the rule machinery is in, every word
// comes back as its own letters.
#include "speech/translator.h"

bool LoadTranslatorRules(const std::string&) { return true; }
bool LoadWordExceptions(const std::string&) { return true; }
void FreeTranslatorRules() {}
std::string TranslateText(const std::string& text) { return text; }
