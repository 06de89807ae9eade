// SPDX-License-Identifier: GPL-3.0-or-later
#include "tts/prosody.h"

#include <gtest/gtest.h>

#include "platform/cp1252.h"
#include "tts_files.h"

namespace {

std::vector<std::string> Messages;
void Collect(const std::string& text, const std::string&) { Messages.push_back(cp1252::ToUtf8(text)); }

const char* const kProsody =
    "[DURAÇÃO]\n"
    "; comment\n"
    "* also a comment\n"
    "a=80\n"
    "  k = 60 \n"
    "longname=70\n"
    "__=300\n"
    "_,=200\n"
    "[CHAVES]\n"
    "de=pr\n"
    "casa=nomes\n"
    "[PROSÓDIA]\n"
    "hertz=230\n"
    "TABHERTZ=0,60,70,80,90,100,110,120,130,140\n"
    "|??|=?55\n"
    "--|XX|=567\n"
    "||?" "?=579\n"  // split: "??=" would be a trigraph
    "|PR|=456\n";

class Prosody : public ::testing::Test {
 protected:
  void SetUp() override {
    Messages.clear();
    SetProsodyMessageSink(Collect);
    ASSERT_TRUE(LoadProsody(WriteFile("p.pro", kProsody)));
    ASSERT_TRUE(LoadDiphoneList(FixtureDiphones()));
  }
  void TearDown() override { prosody::Reset(); }
  static std::vector<std::string> Lines(const std::vector<std::string>& phonemes, double pitch = 1.0,
                                        double duration = 1.0) {
    return BuildPhonemeLines(phonemes, pitch, duration);
  }
};

TEST_F(Prosody, LoadsTheThreeSections) {
  EXPECT_TRUE(Messages.empty());
  ASSERT_EQ(DurationTable().size(), 5u);
  EXPECT_EQ(DurationTable()[1].name, "k");
  EXPECT_EQ(DurationTable()[1].duration, 60);
  EXPECT_EQ(DurationTable()[2].name, "lo");
  ASSERT_EQ(KeyTable().size(), 2u);
  EXPECT_EQ(KeyTable()[0].word, "CASA");
  EXPECT_EQ(KeyTable()[0].key, "NO");
  EXPECT_EQ(WordKey("de"), "PR");
  EXPECT_EQ(WordKey("Casa"), "NO");
  EXPECT_EQ(WordKey("mesa"), "XX");
  EXPECT_EQ(BaseHertz(), 230);
  EXPECT_EQ(PitchTable()[9], 140);
  ASSERT_EQ(IntonationTable().size(), 4u);
  EXPECT_EQ(IntonationTable()[1].previous, "--");
  EXPECT_EQ(IntonationTable()[1].current, "XX");
  EXPECT_EQ(IntonationTable()[1].next, "");
}

TEST(ProsodyLoading, EveryMessage) {
  struct Case {
    const char* file;  // nullptr: no file
    const char* message;
    bool loads;
  } cases[] = {
      {nullptr, "Configuração da prosódia não foi achada", false},
      {"[CHAVES]\n[PROSÓDIA]\n", "Duração dos difones errada ou ausente", false},
      {"[DURAÇÃO]\n[PROSÓDIA]\n", "Prosódia: palavras chaves ausentes", false},
      {"[DURAÇÃO]\n[CHAVES]\n", "Prosódia: especificações ausentes", false},
      {"[DURAÇÃO]\na 80\n[CHAVES]\n[PROSÓDIA]\n", "Configuração da prosódia: fonema errado: a 80", false},
      {"[DURAÇÃO]\na=oito\n[CHAVES]\n[PROSÓDIA]\n", "Configuração da prosódia: fonema errado: a=oito", true},
      {"[DURAÇÃO]\n[CHAVES]\ncasa\n[PROSÓDIA]\n", "Configuração da prosódia: chave errada: casa", false},
      {"[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\n|XX 555\n", "Configuração da prosódia: chave errada: |XX 555", false},
      {"[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\n|XX|=55\n", "Configuração da prosódia: chave errada: |XX|=55", false},
      {"[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\nTABHERTZ=1,2,3\n",
       "Configuração da prosódia: chave errada: TABHERTZ=1,2,3", false},
  };
  SetProsodyMessageSink(Collect);
  for (const Case& c : cases) {
    Messages.clear();
    std::string path = c.file ? WriteFile("m.pro", c.file) : TestDir() + "/absent.pro";
    EXPECT_EQ(LoadProsody(path), c.loads) << c.message;
    // Its words, then the file it is about.
    EXPECT_EQ(Messages, std::vector<std::string>{std::string(c.message) + " (" + path + ")"});
  }
  Messages.clear();
  ASSERT_TRUE(LoadProsody(WriteFile("m.pro", "[DURAÇÃO]\na=oito\n[CHAVES]\n[PROSÓDIA]\n")));
  EXPECT_EQ(DurationTable()[0].duration, 100);
  SetProsodyMessageSink(nullptr);
}

TEST(ProsodyLoading, IntonationKeysAreCutNotTrimmed) {
  ASSERT_TRUE(LoadProsody(WriteFile("k.pro", "[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\n"
                                             "  -- | xx|  = 567\n"
                                             "ABCD|EFGH|IJKL|MNO=123\n")));
  ASSERT_EQ(IntonationTable().size(), 2u);
  const TProsodia& spaced = IntonationTable()[0];
  EXPECT_EQ(spaced.previous, "-- ");
  EXPECT_EQ(spaced.current, " XX");
  EXPECT_EQ(spaced.next, "");
  EXPECT_EQ(spaced.pattern, "567");
  const TProsodia& longKeys = IntonationTable()[1];
  EXPECT_EQ(longKeys.previous, "ABC");
  EXPECT_EQ(longKeys.current, "EFG");
  EXPECT_EQ(longKeys.next, "IJK");
  // A key with a blank in it is not the token's key.
  EXPECT_EQ(ChooseIntonation(Tokenize("mesa"))[1], "555|mesa");
}

TEST(DiphoneList, EntriesFromTheFirstTwoNameRuns) {
  ASSERT_TRUE(LoadDiphoneList(WriteFile("d.dfn",
                                        "; comment\n"
                                        "! comment\n"
                                        "* comment\n"
                                        "\n"
                                        "  a   b   12 34\n"
                                        "r2-_\n"
                                        "E\tS\n"
                                        "lonely\n")));
  EXPECT_TRUE(HasDiphone("a", "b"));
  EXPECT_TRUE(HasDiphone("A", "B"));
  EXPECT_TRUE(HasDiphone("r2", "_"));
  EXPECT_TRUE(HasDiphone("e", "s"));
  EXPECT_FALSE(HasDiphone("b", "a"));
  EXPECT_FALSE(HasDiphone("lonely", ""));
  EXPECT_FALSE(LoadDiphoneList(TestDir() + "/absent.dfn"));
  EXPECT_FALSE(HasDiphone("a", "b"));
}

TEST_F(Prosody, TokensAndBoundaries) {
  std::vector<std::string> tokens;
  for (const TKeyedToken& t : Tokenize(W("casa de pedra, sim?  não... ok!"))) tokens.push_back(FormatToken(t));
  EXPECT_EQ(tokens, (std::vector<std::string>{"[--]", "[NO]casa", "[PR]de", "[XX]pedra", "[,,],", "[XX]sim",
                                              "[??]?", "[--]", W("[XX]não"), "[.-].", "[--]", "[XX]ok",
                                              "[!!]!", "[--]"}));
}

TEST_F(Prosody, IntonationFirstFitAndCarriedDigit) {
  std::vector<std::string> lines = ChooseIntonation(Tokenize("mesa de mesa?"));
  EXPECT_EQ(lines, (std::vector<std::string>{"555|", "567|mesa", "456|de", "579|mesa", "955|?", "555|"}));
  // The "--|XX|" line applies after a boundary whatever follows.
  EXPECT_EQ(ChooseIntonation(Tokenize("mesa"))[1], "567|mesa");
  EXPECT_EQ(ChooseIntonation(Tokenize("mesa casa"))[1], "567|mesa");
  EXPECT_EQ(ChooseIntonation(Tokenize("casa"))[1], "555|casa");
}

TEST_F(Prosody, TextEndIsTheLastTokensNextKey) {
  ASSERT_TRUE(LoadProsody(WriteFile("end.pro", "[DURAÇÃO]\n[CHAVES]\n[PROSÓDIA]\n"
                                               "||%%=541\n||?" "?=489\n||..=531\n||=575\n")));
  const std::pair<const char*, const char*> cases[] = {
      {"mesa casa", "541|casa"},   // no closing punctuation: ends as a statement
      {"mesa casa?", "489|casa"},  // a question still rises
      {"mesa casa.", "531|casa"},
      {"mesa casa, mesa", "575|casa"},
  };
  for (auto [text, last] : cases) EXPECT_EQ(ChooseIntonation(Tokenize(text))[2], last) << text;
}

TEST_F(Prosody, PitchDurationsAndStress) {
  // With HERTZ 230 and TABHERTZ 100 for digit 5, "555" gives 230 at every point.
  std::vector<std::string> lines = Lines({";555|casa", "k", ">a", "z", "a", ""});
  EXPECT_EQ(lines, (std::vector<std::string>{";casa", "k 60 50 230", "a 116 80 230", "z 145", "a 116 50 230",
                                             ""}));
  // 80 ms stressed with a duration factor of 0.8: 80 * 145 * 0.8 = 9280, so 92 ms.
  EXPECT_EQ(Lines({";555|a", ">a", ""}, 1.0, 0.8)[1], "a 92 80 230");
  // A pitch factor of 2 doubles the pitch; digit 0 gives no point.
  EXPECT_EQ(Lines({";059|ka", "k", ">a", ""}, 2.0)[1], "k 60");
  EXPECT_EQ(Lines({";059|ka", "k", ">a", ""}, 2.0)[2], "a 116 80 460");
}

TEST_F(Prosody, LongWordsAreShortenedBeforeTheStress) {
  // 12 letters: comment line of 13 characters, 90 %; 13 letters, 80 %.
  std::vector<std::string> twelve = Lines({";555|abcdefghijkl", "k", "a", ">a", "a", ""});
  EXPECT_EQ(twelve[1], "k 54 50 230");
  EXPECT_EQ(twelve[2], "a 72");
  EXPECT_EQ(twelve[3], "a 116 80 230");
  EXPECT_EQ(twelve[4], "a 116 50 230") << "after the stress: no shortening, stress factor kept";
  std::vector<std::string> thirteen = Lines({";555|abcdefghijklm", "k", ">a", ""});
  EXPECT_EQ(thirteen[1], "k 48 50 230");
  EXPECT_EQ(Lines({";555|abcdefgh", "k", ">a", ""})[1], "k 60 50 230");
}

TEST_F(Prosody, PausesTakeTheirNamedDurations) {
  std::vector<std::string> lines = Lines({";555|,", "_,", ";555|", "__", "", "_", "_ 40", "__"});
  EXPECT_EQ(lines, (std::vector<std::string>{";,", "_ 200 50 230", ";", "_ 300 50 230", "", "_ 100", "_ 40",
                                             "_ 300"}));
}

TEST_F(Prosody, BridgingLinesForMissingDiphones) {
  // x-r is missing and x-y is there: a y bridges.
  EXPECT_EQ(Lines({";555|xr", "x", "r", ""}),
            (std::vector<std::string>{";xr", "x 100 50 230", "y 50", "r 100", ""}));
  // r2-x is missing, r2-_ is there: a pause bridges.
  EXPECT_EQ(Lines({";555|rx", "r2", "x", ""}),
            (std::vector<std::string>{";rx", "r2 100 50 230", "_ 50", "x 100", ""}));
  // y-w and y-y are missing: a pause bridges. Across words too.
  EXPECT_EQ(Lines({";555|y", "y", "", ";555|w", "w", ""}),
            (std::vector<std::string>{";y", "y 100 50 230", "", ";w", "_ 50", "w 100 50 230", ""}));
  // Words join without a bridge when the voice holds the pair across them,
  // and a word after a pause phoneme joins that pause.
  EXPECT_EQ(Lines({";555|a", ">a", "", ";555|ka", "k", ">a", ""}),
            (std::vector<std::string>{";a", "a 116 80 230", "", ";ka", "k 60 50 230", "a 116 80 230", ""}));
  EXPECT_EQ(Lines({";555|,", "_,", ";555|ka", "k", ">a", ""}),
            (std::vector<std::string>{";,", "_ 200 50 230", ";ka", "k 60 50 230", "a 116 80 230", ""}));
}

}  // namespace
