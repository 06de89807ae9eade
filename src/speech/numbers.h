// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers, the time of day and the date said from recorded word waves.
#pragma once

#include <cstdint>
#include <string>

// The number in Portuguese words separated by single blanks (possibly
// ending in a blank); "zero" for 0.
std::string NumberWords(uint32_t value);
// Plays the words from the letters directory as one joined wave (played
// early when the next word would pass 30000 samples). Feminine turns a
// final "um" or "dois" into "uma" or "duas".
void PlayNumberWords(const std::string& words, bool feminine);
void SpeakTime(uint16_t hour, uint16_t minute);
void SpeakDate(uint16_t day, uint16_t month, uint16_t year);
void SpeakCurrentTime();
void SpeakCurrentDate();
// Day of the week of a Gregorian date, Sunday 0 to Saturday 6.
int WeekDay(int day, int month, int year);
