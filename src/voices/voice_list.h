// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The voices each system speech service offers, numbered as the VOZ setting
// counts them.
#include <string>
#include <vector>

std::vector<std::string> Sapi4VoiceNames();  // empty when the service has none
// False when the service cannot be reached.
bool Sapi5VoiceNames(std::vector<std::string>& names);
// Prints both lists (UTF-8) for --list-voices.
void PrintSystemVoices();
