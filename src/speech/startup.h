// Settings lookup (KORAVI.INI with the "@" program-directory marker) and
// speech start-up and shut-down.
#pragma once

#include <string>

std::string ReadSetting(const std::string& section, const std::string& key);
void SpeechStart(int level, const std::string& wordsDir);
void SpeechEnd();
