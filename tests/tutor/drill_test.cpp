// SPDX-License-Identifier: GPL-3.0-or-later
// The drill's items: made of the missed keys only, short enough for the
// field, in groups that can be said, and the same for the same history.
#include "platform/cp1252.h"
#include "tutor/drill.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

TKeyTallies Tallies(const std::vector<std::pair<const char*, int>>& errors) {
  TKeyTallies t;
  for (const auto& [key, n] : errors) t[static_cast<uint8_t>(W(key)[0])] = {n + 10, n};
  return t;
}

bool IsVowel(char c) { return W("aeiouáéíóúâêôãõàüAEIOUÁÉÍÓÚÂÊÔÃÕÀÜ").find(c) != std::string::npos; }

TEST(Drill, ItemsAreMadeOfTheMissedKeysOnlyAndFitTheField) {
  struct Case {
    const char* name;
    TKeyTallies tallies;
    bool blanks;  // the blank was missed: items of several groups
  };
  TKeyTallies withUnmissed = Tallies({{"k", 4}, {"l", 2}});
  withUnmissed['a'] = {50, 0};
  withUnmissed['s'] = {50, 0};
  const Case cases[] = {
      {"consonants", Tallies({{"k", 5}, {"l", 3}, {"j", 1}}), false},
      {"both kinds", Tallies({{"k", 5}, {"a", 3}, {"ç", 2}, {"ã", 1}}), false},
      {"one key", Tallies({{"q", 1}}), false},
      {"unmissed keys left out", withUnmissed, false},
      {"digits and marks", Tallies({{"7", 2}, {",", 2}, {"?", 1}}), false},
      {"blank missed", Tallies({{" ", 9}, {"f", 2}, {"o", 2}}), true},
      {"control code left out", Tallies({{"\t", 9}, {"m", 1}}), false},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> items = DrillItems(c.tallies);
    ASSERT_EQ(items.size(), static_cast<size_t>(DrillItemCount)) << c.name;
    for (const std::string& item : items) {
      SCOPED_TRACE(std::string(c.name) + ": \"" + cp1252::ToUtf8(item) + "\"");
      EXPECT_LE(item.size(), DrillItemLimit);
      EXPECT_LE(item.size(), 78u);  // the field at the start of a line
      ASSERT_FALSE(item.empty());
      EXPECT_NE(item.front(), ' ');
      EXPECT_NE(item.back(), ' ');
      EXPECT_EQ(item.find("  "), std::string::npos);
      EXPECT_EQ(item.find(' ') != std::string::npos, c.blanks);
      for (char ch : item) {
        if (ch == ' ') continue;
        auto it = c.tallies.find(static_cast<uint8_t>(ch));
        ASSERT_NE(it, c.tallies.end()) << "a key not in the history: " << ch;
        EXPECT_GT(it->second.errors, 0) << "a key never missed: " << ch;
        EXPECT_GE(static_cast<uint8_t>(ch), 32);
      }
    }
  }
}

TEST(Drill, VowelsAndConsonantsAlternateWhenBothWereMissed) {
  const std::vector<std::string> items = DrillItems(Tallies({{"k", 5}, {"l", 3}, {"a", 3}, {"é", 1}}));
  for (const std::string& item : items)
    for (size_t i = 1; i < item.size(); ++i) {
      if (item[i] != ' ' && item[i - 1] != ' ') {
        EXPECT_NE(IsVowel(item[i]), IsVowel(item[i - 1])) << cp1252::ToUtf8(item);
      }
    }
}

TEST(Drill, TheMostMissedKeysComeMostOftenAndOnlySixOfThem) {
  const std::vector<std::string> items = DrillItems(
      Tallies({{"b", 40}, {"c", 20}, {"d", 10}, {"f", 8}, {"g", 6}, {"h", 4}, {"j", 2}, {"k", 1}}));
  std::map<char, int> seen;
  for (const std::string& item : items)
    for (char ch : item) ++seen[ch];
  EXPECT_EQ(seen.count('j'), 0u);
  EXPECT_EQ(seen.count('k'), 0u);
  EXPECT_GT(seen['b'], seen['d']);
  EXPECT_GT(seen['b'], seen['h']);
}

TEST(Drill, TheSameHistoryGivesTheSameDrill) {
  const TKeyTallies a = Tallies({{"k", 5}, {"a", 3}, {"ç", 2}});
  EXPECT_EQ(DrillItems(a), DrillItems(a));
  // The numbers of the history seed it: another history, another drill.
  EXPECT_NE(DrillItems(a), DrillItems(Tallies({{"k", 6}, {"a", 3}, {"ç", 2}})));
  // Two items in a row are never the same (some choice is left).
  const std::vector<std::string> items = DrillItems(a);
  for (size_t i = 1; i < items.size(); ++i) EXPECT_NE(items[i], items[i - 1]);
}

TEST(Drill, NoMissedKeyNoDrill) {
  EXPECT_TRUE(DrillItems(TKeyTallies()).empty());
  EXPECT_TRUE(DrillItems(Tallies({{"a", 0}, {"s", 0}})).empty());
  // A blank or a control code alone cannot make an item.
  EXPECT_TRUE(DrillItems(Tallies({{" ", 4}})).empty());
  EXPECT_TRUE(DrillItems(Tallies({{"\t", 4}})).empty());
}

}  // namespace
