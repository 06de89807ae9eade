// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/cp1252.h"
#include "speech/numbers.h"

#include <gtest/gtest.h>

namespace {

// The "e" joins what follows the last thousands or millions, while larger groups simply stand side
// by side: 2300001 is "dois milhões trezentos mil e um". A number that ends on a round group keeps
// the blank after its name, as in "mil ", and the comparison is exact, blank included.
TEST(NumberWords, PortugueseWordsOfTheWorkedValues) {
  struct Case {
    uint32_t value;
    const char* words;  // UTF-8
  };
  const Case cases[] = {
      {0, "zero"},
      {1, "um"},
      {7, "sete"},
      {16, "dezesseis"},
      {21, "vinte e um"},
      {30, "trinta"},
      {100, "cem"},
      {101, "cento e um"},
      {110, "cento e dez"},
      {200, "duzentos"},
      {999, "novecentos e noventa e nove"},
      {1000, "mil "},
      {1001, "mil e um"},
      {1101, "mil e cento e um"},
      {2000, "dois mil "},
      {100000, "cem mil "},
      {1000000, "um milhão "},
      {1000001, "um milhão e um"},
      {2300001, "dois milhões trezentos mil e um"},
      {1000000000, "um bilhão "},
      {4294967295u, "quatro bilhões duzentos e noventa e quatro milhões novecentos e sessenta e sete "
                    "mil e duzentos e noventa e cinco"},
  };
  for (const auto& c : cases) EXPECT_EQ(NumberWords(c.value), W(c.words)) << c.value;
}

TEST(WeekDay, FromTheCalendar) {
  struct Case {
    int day, month, year, weekday;
  };
  // Saturday is 6 and Monday 1. The third row depends on the century rule: 2100 has no 29
  // February, so 1 March is a Monday and not a Tuesday.
  const Case cases[] = {
      {1, 1, 2000, 6},   // a Saturday
      {29, 2, 2000, 2},  // leap day of a century leap year
      {1, 3, 2100, 1},
      {31, 12, 1999, 5},
      {25, 12, 2023, 1},
      {1, 1, 2024, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WeekDay(c.day, c.month, c.year), c.weekday) << c.day << "/" << c.month << "/" << c.year;
}

}  // namespace
