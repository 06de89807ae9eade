// SPDX-License-Identifier: GPL-3.0-or-later
// Scoring a phase: which keys a wrong answer blames, the numbers of the
// summary and the lines it is said in.
#include "platform/cp1252.h"
#include "platform/headless_fixture.h"
#include "tutor/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// "k:expected/errors ..." for the keys of tallies, in code order.
std::string Show(const TKeyTallies& tallies) {
  std::string out;
  for (const auto& [key, t] : tallies)
    out += (out.empty() ? "" : " ") + cp1252::ToUtf8(std::string(1, static_cast<char>(key))) + ":" +
           std::to_string(t.expected) + "/" + std::to_string(t.errors);
  return out;
}

TEST(ProgressScore, AWrongAnswerBlamesTheKeysItGotWrong) {
  struct Case {
    const char* item;
    const char* answer;
    const char* tallies;
  } cases[] = {
      {"casa", "casa", "a:2/0 c:1/0 s:1/0"},
      {"casa", "caxa", "a:2/0 c:1/0 s:1/1"},       // one replaced
      {"casa", "cas", "a:2/1 c:1/0 s:1/0"},        // the last one dropped
      {"casa", "csa", "a:2/1 c:1/0 s:1/0"},        // one dropped inside
      {"casa", "casax", "a:2/1 c:1/0 s:1/0"},      // an extra one after the end
      {"casa", " casa", "a:2/0 c:1/1 s:1/0"},      // an extra blank before the first
      {"casa", "Casa", "a:2/0 c:1/1 s:1/0"},       // the case of a letter
      {"sa", "as", "a:1/1 s:1/1"},                 // two swapped
      {"ação", "acao", "a:1/0 o:1/0 ã:1/1 ç:1/1"},
      {"ab", "xyzw", "a:1/1 b:1/1"},               // never more than one error a key a try
      {"", "x", ""},                               // an empty item has no keys
  };
  for (const Case& c : cases) {
    TKeyTallies tallies;
    ScoreTry(W(c.item), W(c.answer), tallies);
    EXPECT_EQ(Show(tallies), c.tallies) << c.item << " / " << c.answer;
  }
}

TEST(ProgressScore, AnEmptyAnswerAsksForTheItemAgainAndIsNoTry) {
  EXPECT_FALSE(IsTry("casa", ""));
  EXPECT_TRUE(IsTry("casa", "c"));
  EXPECT_TRUE(IsTry("", ""));  // the empty item is passed by Enter
}

TEST(ProgressScore, TheMostMissedKeysComeFirstTiesByCode) {
  TKeyTallies t;
  t['a'] = {10, 1};
  t['k'] = {5, 3};
  t['l'] = {5, 3};
  t['s'] = {5, 0};
  t['j'] = {5, 2};
  EXPECT_EQ(MostMissedKeys(t, 3), (std::vector<uint8_t>{'k', 'l', 'j'}));
  EXPECT_EQ(MostMissedKeys(t, 10), (std::vector<uint8_t>{'k', 'l', 'j', 'a'}));
  EXPECT_TRUE(MostMissedKeys(TKeyTallies{{'a', {3, 0}}}, 3).empty());
}

TEST(ProgressScore, KeysPerMinuteOfTypingTime) {
  struct Case {
    int keys;
    int64_t ms;
    int perMinute;
  } cases[] = {{60, 60000, 60}, {7, 5073, 83}, {1, 120000, 1}, {10, 0, 0}, {0, 5000, 0}, {1, 200000, 0}};
  for (const Case& c : cases) EXPECT_EQ(KeysPerMinute(c.keys, c.ms), c.perMinute) << c.keys << " " << c.ms;
}

TEST(ProgressSummary, LinesSayTheNumbersInShortSentences) {
  struct Case {
    TPhaseRun run;
    std::vector<const char*> lines;
  };
  TPhaseRun three;
  three.phase = 2;
  three.items = 12;
  three.firstTry = 9;
  three.keys = 120;
  three.ms = 125400;
  three.typingMs = 80000;
  three.tallies = {{'k', {10, 4}}, {' ', {8, 3}}, {'A', {2, 2}}, {',', {3, 1}}, {'a', {20, 0}}};
  TPhaseRun one;
  one.phase = 1;
  one.items = 1;
  one.firstTry = 1;
  one.keys = 1;
  one.ms = 60000;
  one.typingMs = 60000;
  TPhaseRun drill;
  drill.phase = DrillPhaseNumber;
  drill.items = 20;
  drill.firstTry = 0;
  drill.keys = 90;
  drill.ms = 44600;
  drill.typingMs = 30000;
  drill.tallies = {{static_cast<unsigned char>(W("ç")[0]), {30, 5}}};
  const Case cases[] = {
      {three,
       {"Fim da fase 2.", "12 palavras, 9 certas na primeira vez.", "Tempo: 2 minutos e 5 segundos.",
        "Velocidade: 90 toques por minuto.", "Teclas mais erradas: k, espaço e a maiúscula."}},
      {one,
       {"Fim da fase 1.", "1 palavra, 1 certa na primeira vez.", "Tempo: 1 minuto.",
        "Velocidade: 1 toque por minuto.", "Nenhuma tecla errada."}},
      {drill,
       {"Fim do treino.", "20 palavras, 0 certas na primeira vez.", "Tempo: 45 segundos.",
        "Velocidade: 180 toques por minuto.", "Tecla mais errada: ç."}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> want;
    for (const char* l : c.lines) want.push_back(W(l));
    EXPECT_EQ(SummaryLines(c.run), want) << c.run.phase;
  }
}

TEST(ProgressSummary, KeysAreNamedAsTheyAreSaid) {
  struct Case {
    const char* key;
    const char* name;
  } cases[] = {{"k", "k"},         {"K", "k maiúscula"}, {"Ç", "ç maiúscula"}, {"É", "é maiúscula"},
               {" ", "espaço"},    {",", "vírgula"},     {".", "ponto"},       {"?", "interrogação"},
               {"7", "7"},         {"ã", "ã"}};
  for (const Case& c : cases) EXPECT_EQ(SpokenKeyName(W(c.key)[0]), W(c.name)) << c.key;
}

// The hooks the course calls, on the virtual clock.
class ProgressPhase : public HeadlessTest {
 protected:
  void SetUp() override {
    HeadlessTest::SetUp();
    progress::Reset();
  }
  void TearDown() override { progress::Reset(); }

  // One answer typed in ms of field time.
  static void Type(const std::string& item, const std::string& answer, unsigned ms) {
    ProgressTryStart();
    plat::Sleep(ms);
    ProgressTryEnd(item, answer);
  }
};

TEST_F(ProgressPhase, ThePhaseIsCountedFromItsTries) {
  ProgressSetOn(true);
  ProgressPhaseStart(3, "DIGITA3.DAT");
  plat::Sleep(1000);           // the first item being said
  const std::string mao = W("mão"), pao = W("pão");
  Type(mao, "mao", 2000);  // wrong
  Type(mao, "", 300);      // asks to hear it again: no try
  Type(mao, mao, 1000);    // right at the third try
  Type(pao, pao, 3000);    // right at once
  plat::Sleep(500);
  Type("", "", 100);       // an empty item, passed by Enter
  const std::vector<std::string> lines = ProgressSummaryLines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "Fim da fase 3.");
  EXPECT_EQ(lines[1], W("3 palavras, 2 certas na primeira vez."));
  EXPECT_EQ(lines[2], W("Tempo: 8 segundos."));  // 1000 + 2000 + 300 + 1000 + 3000 + 500 + 100 ms
  // 9 characters typed in 6.1 s of field time (the repeat request is not typing).
  EXPECT_EQ(lines[3], W("Velocidade: 89 toques por minuto."));
  EXPECT_EQ(lines[4], W("Tecla mais errada: ã."));
  // Asked once more, with no phase under way: nothing.
  EXPECT_TRUE(ProgressSummaryLines().empty());
}

TEST_F(ProgressPhase, OffNothingIsCountedOrSaid) {
  ProgressSetOn(false);
  ProgressPhaseStart(1, "DIGITA1.DAT");
  Type("a", "b", 100);
  Type("a", "a", 100);
  EXPECT_TRUE(ProgressSummaryLines().empty());
  EXPECT_TRUE(ProgressRecordPhase().empty());
  std::vector<std::string> notes;
  EXPECT_TRUE(ProgressDrillItems(notes).empty());
  EXPECT_TRUE(notes.empty());
}

}  // namespace
