// The phonetic translator: text to the bracketed segment string the diphone
// synthesizer speaks, driven by a rule file and a word-exception file.
#pragma once

#include <string>

bool LoadTranslatorRules(const std::string& path);
bool LoadWordExceptions(const std::string& path);
void FreeTranslatorRules();
std::string TranslateText(const std::string& text);
