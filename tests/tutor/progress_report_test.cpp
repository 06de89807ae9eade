// SPDX-License-Identifier: GPL-3.0-or-later
// The history shown: the terminal's table and the teacher's page.
#include "platform/cp1252.h"
#include "tutor/progress_report.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Checks the three ways a history is shown, from runs built in memory, so no history file is
// involved. MakeRun fills in a run and derives its errors as items minus firstTry; the phase must
// be one digit, as it completes the day in started. The runs go to ProgressTable, whose text is
// compared whole, or to ProgressReportPage, whose HTML is searched for what must and must not be
// there. KeyboardTallies is tested in between with single characters.
TPhaseRun MakeRun(int phase, const char* lesson, int items, int firstTry, int keys, int64_t ms, int64_t typingMs) {
  TPhaseRun r;
  r.started = "2026-05-0" + std::to_string(phase) + " 08:30:00";
  r.phase = phase;
  r.lesson = W(lesson);
  r.items = items;
  r.firstTry = firstTry;
  r.wrong = items - firstTry;
  r.keys = keys;
  r.ms = ms;
  r.typingMs = typingMs;
  return r;
}

TEST(ProgressTable, OneLineARunUnderPortugueseHeadings) {
  // 754400 ms is 754 whole seconds, shown as 12:34. The speed comes from the typing time and not
  // from the whole time: 180 keys in 120000 ms are 90 a minute. The second run shows a drill,
  // named "treino" in place of a number, with "-" for its empty lesson.
  const std::vector<TPhaseRun> runs = {MakeRun(1, "DIGITA1.DAT", 40, 31, 180, 754400, 120000),
                                       MakeRun(DrillPhaseNumber, "", 20, 18, 95, 65000, 60000)};
  const std::string table = cp1252::ToUtf8(ProgressTable(runs));
  EXPECT_EQ(table,
            "Início                 Fase  Lição          Palavras  Certas  Erros  Toques   Tempo  Toques/min\n"
            "2026-05-01 08:30:00       1  DIGITA1.DAT          40      31      9     180   12:34          90\n"
            "2026-05-06 08:30:00  treino  -                    20      18      2      95    1:05          95\n");
  EXPECT_EQ(cp1252::ToUtf8(ProgressTable({})),
            "O histórico está vazio: nenhuma fase foi feita com o progresso ligado.\n");
}

// The tally of a character goes in full to each key that takes part in typing it. So 'á' with 4
// expected and 1 error gives 4 and 1 to the acute's key and 4 and 1 to A.
TEST(ProgressKeyboard, ACharacterCountsOnEveryKeyItIsTypedWith) {
  struct Case {
    const char* character;
    std::vector<const char*> keys;  // labels
  } cases[] = {
      {"a", {"A"}},
      {"A", {"A", "Shift"}},
      {"á", {"´", "A"}},
      {"à", {"´", "A", "Shift"}},           // ` is Shift with the acute's key
      {"â", {"~", "A", "Shift"}},           // ^ is Shift with the tilde's key
      {"Õ", {"~", "O", "Shift"}},
      {"ü", {"6", "U", "Shift"}},           // ¨ is Shift+6
      {"ç", {"Ç"}},
      {"!", {"1", "Shift"}},
      {"?", {"/", "Shift"}},
      {" ", {"Espaço"}},
      {"\\", {"\\"}},
      {"§", {}},                            // AltGr: not on the drawing
  };
  for (const Case& c : cases) {
    TKeyTallies t;
    t[static_cast<uint8_t>(W(c.character)[0])] = {4, 1};
    std::map<std::string, int> counted;  // label -> how many keys of it counted
    for (const TKeyboardKey& k : KeyboardTallies(t)) {
      // Keys that had no part in the character are left out, so that the maps compare just the
      // keys that counted.
      if (k.expected == 0) continue;
      EXPECT_EQ(k.expected, 4) << c.character << " " << k.label;
      EXPECT_EQ(k.errors, 1) << c.character << " " << k.label;
      ++counted[k.label];
    }
    std::map<std::string, int> want;
    // The two Shift keys share one label, so "A" must give A once and Shift twice.
    for (const char* label : c.keys) want[label] = std::string(label) == "Shift" ? 2 : 1;  // both Shift keys
    EXPECT_EQ(counted, want) << c.character;
  }
}

TEST(ProgressPage, OneSelfContainedPageInPortuguese) {
  std::vector<TPhaseRun> runs;
  for (int n = 1; n <= 5; ++n) {
    // The accuracy rises from 6 to 10 of 10 and the keys from 120 to 200, so the five points of a
    // chart differ.
    TPhaseRun r = MakeRun(n, "DIGITA1.DAT", 10, 5 + n, 100 + 20 * n, 90000, 60000);
    r.tallies = {{'k', {10, 6 - n}}, {static_cast<uint8_t>(W("ç")[0]), {5, 1}}, {'<', {2, 1}}};
    // Angle brackets in the name would break the page if they were copied in as they are.
    r.lesson = W("LIÇÃO<1>.DAT");
    runs.push_back(r);
  }
  const std::string page = ProgressReportPage(runs);
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n<html lang=\"pt-BR\">", 0), 0u);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  // Nothing fetched, nothing run: no script, no outside address but the
  // name of SVG's own namespace.
  for (const char* banned : {"<script", "src=", "href=", "<link", "@import", "url("})
    EXPECT_EQ(page.find(banned), std::string::npos) << banned;
  std::string rest = page;
  // 26 is the length of the namespace name; each one found is cut out, so that any "http" still
  // left is an outside address.
  for (size_t at; (at = rest.find("http://www.w3.org/2000/svg")) != std::string::npos;) rest.erase(at, 26);
  EXPECT_EQ(rest.find("http"), std::string::npos);
  for (const char* id : {"<svg id=\"velocidade\"", "<svg id=\"acertos\"", "<svg id=\"teclado\"",
                         "<table id=\"fases\">", "<table id=\"teclas\">", "<caption>"})
    EXPECT_NE(page.find(id), std::string::npos) << id;
  // Texts from the history are escaped, and kept in UTF-8.
  EXPECT_NE(page.find("LIÇÃO&lt;1&gt;.DAT"), std::string::npos);
  EXPECT_EQ(page.find("<1>"), std::string::npos);
  // Five points on each chart.
  size_t circles = 0;
  // Stepping one past each match keeps find from returning the same circle again.
  for (size_t at = 0; (at = page.find("<circle", at)) != std::string::npos; ++at) ++circles;
  // Five runs on two charts, speed and accuracy, make 10.
  EXPECT_EQ(circles, 10u);
}

TEST(ProgressPage, AnEmptyHistoryStillMakesAPage) {
  const std::string page = ProgressReportPage({});
  EXPECT_NE(page.find("nenhuma fase"), std::string::npos);
  EXPECT_NE(page.find("</html>"), std::string::npos);
  // Without runs there are no points to draw, but the page is still closed properly.
  EXPECT_EQ(page.find("<circle"), std::string::npos);
}

}  // namespace
