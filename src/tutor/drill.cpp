// SPDX-License-Identifier: GPL-3.0-or-later
// Drill items from the most-missed keys. The choice is random in look but
// seeded from the tallies themselves, so a history always gives the same
// drill and a test can check it.
#include "tutor/drill.h"

#include "platform/cp1252.h"

#include <algorithm>

namespace {

// Builds practice strings from the keys with the most errors. DrillItems picks the keys, sorts
// them into vowels and others weighted by their errors, and seeds the TDrill state from them.
// Group then strings together keys chosen by Draw, which takes its numbers from Next. Each Next
// call advances the shared state, so adding, dropping or reordering a call changes all that
// follows.
struct TDrawKey {
  uint8_t key;
  int weight;
};

struct TDrill {
  uint64_t state = 0;
  std::vector<TDrawKey> vowels, others;
};

// splitmix64: a few lines, and the same numbers on every machine.
uint32_t Next(TDrill& d, uint32_t bound) {
  uint64_t z = (d.state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return static_cast<uint32_t>(z % bound);
}

bool IsVowel(uint8_t key) {
  static const std::string Vowels = W("aeiouáéíóúâêôãõàüAEIOUÁÉÍÓÚÂÊÔÃÕÀÜ");
  return Vowels.find(static_cast<char>(key)) != std::string::npos;
}

// A control code cannot be typed in the answer field.
bool Typeable(uint8_t key) { return key >= 32 && key != 127; }

// Picks a key in proportion to its weight: with weights 3 and 1, picks 0 to 2 give the first key
// and 3 the second. The weights must add up to more than 0, since Next divides by the total.
uint8_t Draw(TDrill& d, const std::vector<TDrawKey>& from) {
  int total = 0;
  for (const TDrawKey& k : from) total += k.weight;
  int pick = static_cast<int>(Next(d, static_cast<uint32_t>(total)));
  for (const TDrawKey& k : from) {
    if (pick < k.weight) return k.key;
    pick -= k.weight;
  }
  return from.back().key;
}

// With both kinds present, vowels and others take turns from a random start; otherwise all holds
// the one kind there is.
std::string Group(TDrill& d, int length) {
  std::string group;
  const bool alternate = !d.vowels.empty() && !d.others.empty();
  bool vowel = alternate && Next(d, 2) == 0;
  std::vector<TDrawKey> all = d.vowels;
  all.insert(all.end(), d.others.begin(), d.others.end());
  for (int k = 0; k < length; ++k) {
    group += static_cast<char>(Draw(d, alternate ? (vowel ? d.vowels : d.others) : all));
    vowel = !vowel;
  }
  return group;
}

}  // namespace

std::vector<std::string> DrillItems(const TKeyTallies& tallies, int count) {
  // Filtered before the ranking, so that control codes take no places among the most missed keys.
  TKeyTallies typeable;
  for (const auto& [key, tally] : tallies)
    if (Typeable(key)) typeable[key] = tally;
  // One extra key is asked for because the blank may be among them; taking it out still leaves up
  // to DrillKeyCount keys to draw.
  std::vector<uint8_t> keys = MostMissedKeys(typeable, DrillKeyCount + 1);
  const auto blank = std::find(keys.begin(), keys.end(), ' ');
  const bool blankMissed = blank != keys.end();
  if (blankMissed) keys.erase(blank);
  if (keys.size() > DrillKeyCount) keys.resize(DrillKeyCount);
  if (keys.empty()) return {};

  TDrill d;
  d.state = 1469598103934665603ull;
  for (uint8_t key : keys) {
    const int errors = typeable.at(key).errors;
    (IsVowel(key) ? d.vowels : d.others).push_back({key, errors});
    // The ranking order enters the seed too, as each step multiplies what came before.
    for (uint64_t v : {static_cast<uint64_t>(key), static_cast<uint64_t>(errors)})
      d.state = (d.state ^ v) * 1099511628211ull;
  }
  if (blankMissed) d.state ^= 0x20;

  std::vector<std::string> items;
  while (static_cast<int>(items.size()) < count) {
    std::string item;
    // Tries again while the item equals the previous one. The limit of 8 ends this when few keys
    // leave little choice, and a repeat is then accepted.
    for (int tries = 0; tries < 8 && (item.empty() || (!items.empty() && item == items.back())); ++tries) {
      if (blankMissed) {
        // Two or three groups of 2 to 4 keys, so that the blank is practised between them; without
        // it, one group of 3 to 6.
        const int groups = 2 + static_cast<int>(Next(d, 2));
        item.clear();
        for (int g = 0; g < groups; ++g) item += (g ? " " : "") + Group(d, 2 + static_cast<int>(Next(d, 3)));
      } else {
        item = Group(d, 3 + static_cast<int>(Next(d, 4)));
      }
    }
    items.push_back(item);
  }
  return items;
}
