// SPDX-License-Identifier: GPL-3.0-or-later
// Scoring a phase while it is typed, and what is said at its end.
#include "tutor/progress.h"

#include "platform/cp1252.h"
#include "platform/platform.h"
#include "speech/startup.h"
#include "tutor/drill.h"
#include "tutor/progress_history.h"

#include <algorithm>
#include <cstdio>

namespace progress {
namespace {
// Scores one phase at a time in a single shared state, then turns it into lines to say and a row
// of the history. ProgressPhaseStart opens the run, ProgressTryStart and ProgressTryEnd enclose
// each answer, ProgressSummaryLines closes the run and ProgressRecordPhase stores it; the flags
// inPhase and finished make calls outside their stage do nothing. ScoreTry charges each wrong
// answer to characters of the item, and MostMissedKeys ranks those tallies for the summary.
struct TState {
  bool on = false;
  bool inPhase = false;  // between ProgressPhaseStart and ProgressSummaryLines
  bool finished = false; // a summary was given and not yet recorded
  TPhaseRun run;
  uint64_t startTick = 0;
  uint64_t tryTick = 0;
  // Moves at each answer, even an empty one that is no try, so the phase's length leaves out
  // whatever happens after the last answer.
  uint64_t lastTick = 0;
  // Grows only on wrong tries and returns to 0 on a right one; a right answer that finds 0 here
  // was right the first time.
  int triesOfItem = 0;   // tries of the item being typed
};

TState State;
}  // namespace
}  // namespace progress

namespace {

// Stays valid across Reset, which assigns a new value to the same object.
progress::TState& S = progress::State;

// The history's tallies are taken from the newest runs: what the learner
// misses now, not what was missed when the course began.
constexpr int DrillHistoryRuns = 10;

// Zero takes the plural: "0 palavras".
std::string Plural(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + W(n == 1 ? one : many);
}

// Rounds to whole seconds before splitting, so 59500 ms becomes 60 seconds and reads "1 minuto",
// not "60 segundos".
std::string TimeText(int64_t ms) {
  const int64_t total = (ms + 500) / 1000;
  const int minutes = static_cast<int>(total / 60), seconds = static_cast<int>(total % 60);
  if (minutes == 0) return Plural(seconds, "segundo", "segundos");
  if (seconds == 0) return Plural(minutes, "minuto", "minutos");
  return Plural(minutes, "minuto", "minutos") + " e " + Plural(seconds, "segundo", "segundos");
}

std::string LocalTimeText() {
  const plat::LocalTime t = plat::GetLocalTime();
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return text;
}

}  // namespace

bool ProgressOn() { return S.on; }

void ProgressStart() {
  progress::Reset();
  S.on = YesSetting(ReadSetting("TECLORA", "PROGRESSO"));
}

void progress::Reset() { State = TState(); }

void ProgressSetOn(bool on) { S.on = on; }

void ProgressPhaseStart(int phase, const std::string& lesson) {
  if (!S.on) return;
  // Reset also clears the setting, so it is put back at once. A finished run that was not recorded
  // is lost here.
  progress::Reset();
  S.on = true;
  S.inPhase = true;
  S.run.phase = phase;
  S.run.lesson = lesson;
  S.run.started = LocalTimeText();
  // Both start equal, so a phase closed without an answer lasts 0 ms.
  S.startTick = S.lastTick = plat::TickCount();
}

void ProgressTryStart() {
  if (!S.on || !S.inPhase) return;
  S.tryTick = plat::TickCount();
}

void ProgressTryEnd(const std::string& item, const std::string& answer) {
  if (!S.on || !S.inPhase) return;
  const uint64_t now = plat::TickCount();
  S.lastTick = now;
  // An empty answer to an item with text stops here: its time is not added to the typing time, and
  // the item can still count as right at the first try.
  if (!IsTry(item, answer)) return;
  TPhaseRun& run = S.run;
  run.typingMs += static_cast<int64_t>(now - S.tryTick);
  // Counts the characters of the answer as given, wrong tries included.
  run.keys += static_cast<int>(answer.size());
  ScoreTry(item, answer, run.tallies);
  if (answer == item) {
    ++run.items;
    if (S.triesOfItem == 0) ++run.firstTry;
    S.triesOfItem = 0;
  } else {
    ++run.wrong;
    ++S.triesOfItem;
  }
}

std::vector<std::string> ProgressSummaryLines() {
  if (!S.on || !S.inPhase) return {};
  // The run passes from being typed to waiting for its record; a second call gives no lines.
  S.inPhase = false;
  S.finished = true;
  S.run.ms = static_cast<int64_t>(S.lastTick - S.startTick);
  return SummaryLines(S.run);
}

std::vector<std::string> ProgressRecordPhase() {
  if (!S.on || !S.finished) return {};
  // Cleared before writing, so a run whose writing fails is not offered again.
  S.finished = false;
  return HistoryAppend(S.run).messages;
}

std::vector<std::string> ProgressDrillItems(std::vector<std::string>& notes) {
  // Done even with the option off, so the caller never says lines left from an earlier call.
  notes.clear();
  if (!S.on) return {};
  TKeyTallies tallies;
  THistoryResult r = HistoryRecentTallies(DrillHistoryRuns, tallies);
  notes = r.messages;
  return DrillItems(tallies);
}

bool IsTry(const std::string& item, const std::string& answer) { return !answer.empty() || item.empty(); }

void ScoreTry(const std::string& item, const std::string& answer, TKeyTallies& tallies) {
  const size_t n = item.size(), m = answer.size();
  // Each occurrence counts, so "casa" adds 2 to the tally of "a". This comes before the early
  // return because right answers count as expected too.
  for (unsigned char c : item) ++tallies[c].expected;
  if (answer == item || n == 0) return;
  // Edit distances of every prefix pair, then one path back through them.
  std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
  // The borders: i characters dropped against an empty answer, j extra ones against an empty item.
  for (size_t i = 0; i <= n; ++i) d[i][0] = static_cast<int>(i);
  for (size_t j = 0; j <= m; ++j) d[0][j] = static_cast<int>(j);
  for (size_t i = 1; i <= n; ++i)
    for (size_t j = 1; j <= m; ++j)
      d[i][j] = std::min({d[i - 1][j - 1] + (item[i - 1] == answer[j - 1] ? 0 : 1), d[i - 1][j] + 1,
                          d[i][j - 1] + 1});
  // One flag for each position, so a character both replaced and preceded by extras is charged
  // once, and errors never grow faster than expected.
  std::vector<bool> wrong(n, false);
  size_t i = n, j = m;
  // Each turn lowers i, j or both, so the walk ends. Where several paths cost the same, the order
  // of the tests decides: match, replaced, dropped, extra. "casa" typed "cas" charges the last
  // "a"; "sol" typed "sool" charges the "o", and typed "solx" the "l".
  while (i > 0 || j > 0) {
    if (i > 0 && j > 0 && item[i - 1] == answer[j - 1] && d[i][j] == d[i - 1][j - 1]) {
      --i, --j;
    } else if (i > 0 && j > 0 && d[i][j] == d[i - 1][j - 1] + 1) {
      wrong[--i] = true;
      --j;
    } else if (i > 0 && d[i][j] == d[i - 1][j] + 1) {
      wrong[--i] = true;
    } else {
      // An extra character: the key that should have come instead.
      wrong[i < n ? i : n - 1] = true;
      --j;
    }
  }
  for (size_t k = 0; k < n; ++k)
    if (wrong[k]) ++tallies[static_cast<unsigned char>(item[k])].errors;
}

std::vector<uint8_t> MostMissedKeys(const TKeyTallies& tallies, size_t count) {
  std::vector<std::pair<uint8_t, int>> missed;
  for (const auto& [key, tally] : tallies)
    if (tally.errors > 0) missed.push_back({key, tally.errors});
  // The map yields keys by rising code and a stable sort keeps that order among equals. With
  // errors a 2, e 5, s 2 and a count of 2, the result is e, a.
  std::stable_sort(missed.begin(), missed.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<uint8_t> keys;
  for (size_t k = 0; k < missed.size() && k < count; ++k) keys.push_back(missed[k].first);
  return keys;
}

int KeysPerMinute(int keys, int64_t typingMs) {
  if (typingMs <= 0) return 0;
  // Half the divisor is added to round to the nearest: 50 keys in 21000 ms give 143. The product
  // is made in 64 bits because 60000 times some 36000 keys would overflow an int.
  return static_cast<int>((static_cast<int64_t>(keys) * 60000 + typingMs / 2) / typingMs);
}

std::string SpokenKeyName(uint8_t key) {
  struct TName {
    char key;
    const char* name;
  };
  static const TName Names[] = {
      {' ', "espaço"},          {',', "vírgula"},        {'.', "ponto"},
      {';', "ponto e vírgula"}, {':', "dois pontos"},    {'!', "exclamação"},
      {'?', "interrogação"},    {'-', "hífen"},          {'\'', "apóstrofo"},
      {'"', "aspas"},           {'(', "abre parênteses"}, {')', "fecha parênteses"},
      {'/', "barra"},           {'\t', "tab"},
  };
  for (const TName& n : Names)
    if (static_cast<uint8_t>(n.key) == key) return W(n.name);
  // Each letter is one byte in Windows-1252, so a search for a single char is enough.
  static const std::string AccentedCapitals = W("ÀÁÂÃÄÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜ");
  const bool accentedCapital = AccentedCapitals.find(static_cast<char>(key)) != std::string::npos;
  if ((key >= 'A' && key <= 'Z') || accentedCapital) {
    const uint8_t small = static_cast<uint8_t>(key + 32);  // the same offset in Windows-1252
    return std::string(1, static_cast<char>(small)) + W(" maiúscula");
  }
  return std::string(1, static_cast<char>(key));
}

// Gives five lines for any run, even one with no items, where the speed is 0.
std::vector<std::string> SummaryLines(const TPhaseRun& run) {
  std::vector<std::string> lines;
  lines.push_back(run.phase == DrillPhaseNumber ? W("Fim do treino.")
                                                : W("Fim da fase ") + std::to_string(run.phase) + ".");
  lines.push_back(Plural(run.items, "palavra", "palavras") + ", " +
                  Plural(run.firstTry, "certa", "certas") + W(" na primeira vez."));
  lines.push_back(W("Tempo: ") + TimeText(run.ms) + ".");
  const int speed = KeysPerMinute(run.keys, run.typingMs);
  lines.push_back(W("Velocidade: ") + Plural(speed, "toque", "toques") + W(" por minuto."));
  const std::vector<uint8_t> missed = MostMissedKeys(run.tallies, 3);
  if (missed.empty()) {
    lines.push_back(W("Nenhuma tecla errada."));
  } else {
    std::string names;
    for (size_t k = 0; k < missed.size(); ++k) {
      // Only the last name is joined by "e": three keys read "a, s e d".
      if (k > 0) names += k + 1 == missed.size() ? " e " : ", ";
      names += SpokenKeyName(missed[k]);
    }
    lines.push_back(W(missed.size() == 1 ? "Tecla mais errada: " : "Teclas mais erradas: ") + names + ".");
  }
  return lines;
}
