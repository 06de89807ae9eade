// SPDX-License-Identifier: GPL-3.0-or-later
#include "tts/transcribe.h"

#include <gtest/gtest.h>

#include "platform/cp1252.h"
#include "tts/letter_to_sound.h"
#include "tts_files.h"

namespace {

// A small rule set that exercises every context symbol.
const char* const kRules =
    "(Ã)=an|\n"
    "(A)%=@|\n"
    "(A)=a|\n"
    "(C)=k|\n"
    "(D)=d|\n"
    "(E)%=I|\n"
    "(E)=e|\n"
    "(H)=|silent\n"
    "(N)=n|\n"
    "(O)=o|\n"
    "(Q)=kw&|ends with a separator\n"
    "(R)%=r2|\n"
    "(R)=r|\n"
    "#(S)#=z|\n"
    "(S)%=s2|\n"
    "(S)=s|\n"
    "(L)=l|\n"
    "(M)=m|\n"
    "(I)=i|\n"
    "(U)=u|\n"
    "(T)=t|\n"
    "(P)=p|\n"
    "(B)=b|\n"
    "(G)=g|\n"
    "(V)=v|\n"
    "(X)=ks|\n";

class Transcribe : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadLetterToSound(WriteFile("t.nrl", kRules), WriteFile("t.exc", "KKKK=KKKK\n")));
  }
  static TPhonemeList Word(const char* word, int stress) {
    TPhonemeList list;
    TranscribeWord(W(word), stress, list);
    return list;
  }
  // Runs a context rule set on one word.
  static TPhonemeList WithRules(const std::string& rules, const char* word) {
    EXPECT_TRUE(LoadLetterToSound(WriteFile("ctx.nrl", rules), WriteFile("ctx.exc", "KKKK=KKKK\n")));
    return Word(word, 0);
  }
};

TEST_F(Transcribe, CommaNaoDeAndCasa) {
  TPhonemeList list = TranscribeTokens({"555|", "565|casa", "555|,", "555|de", W("555|não")});
  TPhonemeList expected = {";555|", "__", "",
                           ";565|casa", "k", ">a", "z", "@", "",
                           ";555|,", "_,",
                           ";555|de", "d", "I", "",
                           W(";555|não"), "n", "an", "o", "",
                           "__"};
  EXPECT_EQ(list, expected);
}

TEST_F(Transcribe, EmptyOutputPassesTheStressOn) {
  EXPECT_EQ(Word("HOMEM", 2), (TPhonemeList{">o", "m", "e", "m", ""}));
  EXPECT_EQ(Word("HOMEM", 1), (TPhonemeList{">o", "m", "e", "m", ""}));
  EXPECT_EQ(Word("CASA", 0), (TPhonemeList{"k", "a", "z", "@", ""}));
  // "kw&" ends in a separator: it gives the line kw and an empty phoneme text;
  // the stress it got passes on to the vowel.
  EXPECT_EQ(Word("QA", 1), (TPhonemeList{"kw", "", ">@", ""}));
}

// A rule whose match holds the stressed letter past its first one (the u of
// ou) puts the stress on its first phoneme, not on the next rule's.
TEST_F(Transcribe, StressInsideAMatch) {
  ASSERT_TRUE(LoadLetterToSound(WriteFile("ou.nrl", "(OU)=o&w|\n(P)=p|\n(G)=g|\n(R)=r|\n"),
                                WriteFile("ou.exc", "KKKK=KKKK\n")));
  EXPECT_EQ(Word("GROUP", 4), (TPhonemeList{"g", "r", ">o", "w", "p", ""}));
  EXPECT_EQ(Word("GROUP", 3), (TPhonemeList{"g", "r", ">o", "w", "p", ""}));
  EXPECT_EQ(Word("GROUP", 5), (TPhonemeList{"g", "r", ">o", "w", "p", ""}));
}

// A stressed letter said as a consonant or a glide after one gives its stress
// to the vowel before it, or else to the one after it.
TEST_F(Transcribe, StressedConsonantGivesItsStressToAVowel) {
  ASSERT_TRUE(LoadLetterToSound(
      WriteFile("cy.nrl", "(LY)#=L|\n(Y)#=y|\n(I)=i|\n(A)=a|\n(O)=o|\n(R)=r|\n(K)=k|\n(T)=t|\n"),
      WriteFile("cy.exc", "KKKK=KKKK\n")));
  struct Case {
    const char* word;
    int stress;
    TPhonemeList expected;
  } cases[] = {
      {"ILYA", 3, {">i", "L", "a", ""}},
      {"TOKYO", 4, {"t", ">o", "k", "y", "o", ""}},
      {"RYO", 2, {"r", "y", ">o", ""}},
      {"RIA", 2, {"r", ">i", "a", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(Word(c.word, c.stress), c.expected) << c.word;
}

// A stressed i said as a glide after a vowel (boia) gives the stress to that
// vowel; a stressed i that is a vowel keeps it (dia).
TEST_F(Transcribe, StressedGlideGivesItsStressToTheVowelBefore) {
  ASSERT_TRUE(LoadLetterToSound(WriteFile("gl.nrl", "(O)=o|\n#(I)#=y|\n(I)=i|\n(A)=a|\n(B)=b|\n(D)=d|\n"),
                                WriteFile("gl.exc", "KKKK=KKKK\n")));
  EXPECT_EQ(Word("BOIA", 3), (TPhonemeList{"b", ">o", "y", "a", ""}));
  EXPECT_EQ(Word("DIA", 2), (TPhonemeList{"d", ">i", "a", ""}));
}

TEST_F(Transcribe, ContextSymbols) {
  struct Case {
    const char* rules;
    const char* word;
    TPhonemeList expected;
  } cases[] = {
      {"%(A)=1|\n(A)=2|\n(B)=b|\n", "ABA", {"1", "b", "2", ""}},
      {"#(B)=1|\n(B)=2|\n(A)=a|\n", "ABB", {"a", "1", "2", ""}},
      {"](B)=1|\n(B)=2|\n(E)=e|\n(O)=o|\n", "EBOB", {"e", "2", "o", "1", ""}},
      {"_(B)=1|\n(B)=2|\n(A)=a|\n", "BABB", {"1", "a", "1", "2", ""}},
      {"|(B)=1|\n(B)=2|\n(N)=n|\n(A)=a|\n", "NBAB", {"n", "1", "a", "2", ""}},
      {"(B)%=1|\n(B)=2|\n", "BB", {"2", "1", ""}},
      {"(B)&=1|\n(B)=2|\n(L)=l|\n", "BLB", {"1", "l", "2", ""}},
      {"(B)*=1|\n(B)=2|\n(L)=l|\n(T)=t|\n", "BTBL", {"1", "t", "2", "l", ""}},
      {"(B)+=1|\n(B)=2|\n(Ê)=e|\n(É)=E|\n", "BÉBÊ", {"1", "E", "2", "e", ""}},
      {"(B)[=1|\n(B)=2|\n(H)=h|\n(A)=a|\n", "BHBAB", {"2", "h", "2", "a", "1", ""}},
      // y is read as a vowel there (many, weekly), not as a consonant
      {"(B)[=1|\n(B)=2|\n(Y)=y|\n", "BYB", {"2", "y", "1", ""}},
      {"(B)*=1|\n(B)=2|\n(Y)=y|\n(T)=t|\n", "BYBT", {"2", "y", "1", "t", ""}},
      {"(B)\\%=1|\n(B)=2|\n(S)=s|\n", "BSB", {"2", "s", "1", ""}},
      {"(B)\\%=1|\n(S)=s|\n", "BS", {"1", "s", ""}},
      {"(B)A=1|\n(B)=2|\n(A)=a|\n", "BAB", {"1", "a", "2", ""}},
      {"A(B)=1|\n(B)=2|\n(A)=a|\n", "BAB", {"2", "a", "1", ""}},
      {"(B)#A=1|\n(B)=2|\n(A)=a|\n(E)=e|\n", "BEAB", {"1", "e", "a", "2", ""}},
  };
  for (const Case& c : cases) EXPECT_EQ(WithRules(c.rules, c.word), c.expected) << c.rules << W(c.word);
}

// ' holds when the match begins at the stressed letter, ^ when the stressed
// letter stands before the match; with no stress neither holds.
TEST_F(Transcribe, StressContextSymbols) {
  const char* rules = "'(E)=E|\n^(E)=3|\n(E)=e|\n^(A)%=@|\n(A)=a|\n(B)=b|\n";
  struct Case {
    const char* word;
    int stress;
    TPhonemeList expected;
  } cases[] = {
      {"BEBEBE", 4, {"b", "e", "b", ">E", "b", "3", ""}},
      {"BEBEBE", 2, {"b", ">E", "b", "3", "b", "3", ""}},
      {"BEBEBE", 0, {"b", "e", "b", "e", "b", "e", ""}},
      {"BABA", 2, {"b", ">a", "b", "@", ""}},
      {"BABA", 4, {"b", "a", "b", ">a", ""}},
      {"BABA", 0, {"b", "a", "b", "a", ""}},
  };
  ASSERT_TRUE(LoadLetterToSound(WriteFile("st.nrl", rules), WriteFile("st.exc", "KKKK=KKKK\n")));
  for (const Case& c : cases) EXPECT_EQ(Word(c.word, c.stress), c.expected) << c.word << " " << c.stress;
}

TEST_F(Transcribe, LiaisonOfR2AndS2) {
  TPhonemeList a = TranscribeTokens({"555|", "555|mar", "555|azul"});
  EXPECT_EQ(a[6], "r") << "before an unstressed vowel";
  TPhonemeList b = TranscribeTokens({"555|", "555|mar", "555|alto"});
  EXPECT_EQ(b[6], "r2") << "before a stressed vowel";
  TPhonemeList c = TranscribeTokens({"555|", "555|mas", "555|um"});
  EXPECT_EQ(c[6], "z");
  TPhonemeList d = TranscribeTokens({"555|", "555|mar", "555|,", "555|azul"});
  EXPECT_EQ(d[6], "r2") << "a comma stands between";
}

TEST(UnstressedWords, ShortAndListedWords) {
  for (const char* w : {"A", "DE", "POR", "DAS", "DOS", "COM", "NÃO", "SIM"})
    EXPECT_TRUE(IsUnstressedWord(W(w))) << w;
  for (const char* w : {"CASA", "SOL", "PORTA", "NÃOS"}) EXPECT_FALSE(IsUnstressedWord(W(w))) << w;
}

TEST(PunctuationPhoneme, KeptMarksOnly) {
  TPhonemeList list;
  for (char c : std::string("!(),.:;? -#")) PunctuationPhoneme(c, list);
  EXPECT_EQ(list, (TPhonemeList{"_!", "_(", "_)", "_,", "_.", "_:", "_;", "_?"}));
}

}  // namespace
