// The speech core: the one place through which the system makes a sound.
#pragma once

#include <cstdint>
#include <string>

void SpeakText(const std::string& text);
void SpeakWrite(const std::string& text);
void SpeakWriteLn(const std::string& text);
void SpeakChar(uint8_t code);
void SpeakLetters(const std::string& text);
void PlayWord(const std::string& name);
bool WordExists(const std::string& name);
void PlayBeep();
void PlayClick();
bool SpeechBusy();
void StopSpeech();
uint8_t ReadKeyAndSpeak();
void DiscardKeys();
std::string UpperCaseText(const std::string& text);
