// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>
// The translator's machinery against small rule files written by each test.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "diphone/translator.h"

namespace {

std::string TempPath(const std::string& name) {
  // One name per process: ctest runs the cases of this program side by side.
  return ::testing::TempDir() + "/translator_test_" + std::to_string(getpid()) + "_" + name;
}

std::string WriteFile(const std::string& name, const std::string& text) {
  const std::string path = TempPath(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

bool LoadRules(const std::string& text) { return LoadTranslatorRules(WriteFile("rules.rgr", text)); }
bool LoadExceptions(const std::string& text) { return LoadWordExceptions(WriteFile("words.exc", text)); }

// Every letter stands for itself, so the stress mark shows in the output.
std::string IdentityRules() {
  std::string r;
  for (char c = 'A'; c <= 'Z'; ++c) r += std::string("(") + c + ")=" + static_cast<char>(c + 32) + "|\n";
  return r;
}

class Translator : public ::testing::Test {
 protected:
  // An empty file loads nothing (and says so): every case starts without exceptions.
  void SetUp() override {
    EXPECT_FALSE(LoadExceptions(""));
    ASSERT_EQ(WordExceptionCount(), 0);
  }
  void TearDown() override { FreeTranslatorRules(); }
};

TEST_F(Translator, StressMarksWordsWithoutWrittenAccent) {
  ASSERT_TRUE(LoadRules(IdentityRules()));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"casa", "[c/A/s/a]"},         {"papel", "[p/a/p/E/l]"},         {"sol", "[s/O/l]"},
      {"mar", "[m/a/r]"},            {"ele", "[E/l/e]"},               {"ainda", "[a/I/n/d/a]"},
      {"aqui", "[a/q/u/I]"},         {"rainha", "[r/a/I/n/h/a]"},      {"cadeira", "[c/a/d/E/i/r/a]"},
      {"falam", "[f/A/l/a/m]"},      {"bombom", "[b/o/m/b/O/m]"},      {"lapis", "[l/a/p/I/s]"},
      {"tatu", "[t/a/t/U]"},         {"rainhas", "[r/a/I/n/h/a/s]"},   {"CASA", "[c/A/s/a]"},
      {"saia", "[s/A/i/a]"},         {"aguentar", "[a/g/u/e/n/t/A/r]"}, {"guia", "[g/u/I/a]"},
      {"bairro", "[b/a/I/r/r/o]"},   {"moinho", "[m/o/I/n/h/o]"},      {"saiba", "[s/A/i/b/a]"},
      // the u of a final que or gue is no vowel of its own
      {"choque", "[c/h/O/q/u/e]"},   {"sangue", "[s/A/n/g/u/e]"},      {"toquem", "[t/O/q/u/e/m]"},
      {"bosques", "[b/O/s/q/u/e/s]"}, {"fiquei", "[f/i/q/u/E/i]"},
      // but a u after g or q before a consonant is one
      {"segundo", "[s/e/g/U/n/d/o]"}, {"segure", "[s/e/g/U/r/e]"},   {"iguais", "[i/g/u/A/i/s]"},
      // a word may start with its stressed i or u
      {"isto", "[I/s/t/o]"},         {"uma", "[U/m/a]"},               {"ursos", "[U/r/s/o/s]"},
      // a loan ending in a consonant the native words do not end in
      {"internet", "[i/n/t/e/r/n/E/t]"}, {"closet", "[c/l/o/s/E/t]"},  {"joseph", "[j/o/s/E/p/h]"},
  };
  for (const auto& [word, expected] : cases) EXPECT_EQ(TranslateText(word), expected) << word;
}

TEST_F(Translator, FourRuleFileGivesSegments) {
  ASSERT_TRUE(LoadRules("(C)=k|\n(A)=a|\n#(S)#=z|\n(S)=s|\n"));
  EXPECT_EQ(TranslateText("casa"), "[k/A/z/a]");
  EXPECT_EQ(TranslateText("sacas"), "[s/A/k/a/s]");
  EXPECT_EQ(TranslateText("casa sacas"), "[k/A/z/a][s/A/k/a/s]");
  // No rule for K: the default segment.
  EXPECT_EQ(TranslateText("ka"), "[ /_K/a]");
  EXPECT_EQ(TranslateText(""), "");
  EXPECT_EQ(TranslateText("   "), "");
}

TEST_F(Translator, EmptyRuleTableGivesDefaultSegments) {
  FreeTranslatorRules();
  EXPECT_EQ(TranslateText("asa"), "[ /_A/ /_S/ /_A]");
}

TEST_F(Translator, TextPreparation) {
  ASSERT_TRUE(LoadRules(IdentityRules()));
  // Written accent: no automatic stress; the marks have no rule here.
  EXPECT_EQ(TranslateText(W("você")), "[v/o/c/e/ /_^]");
  // The apostrophe after d goes, so d'água is one word.
  EXPECT_EQ(TranslateText(W("d'água")), "[d/a/ /_'/g/u/a]");
  EXPECT_EQ(TranslateText(W("ação")), "[a/s/s/a/ /_~/o]");
  // A w or y beside a letter becomes u or i; alone it stays and is spelled.
  EXPECT_EQ(TranslateText("www"), "[u/U/u]");
  EXPECT_EQ(TranslateText("w"), "[ /_w]");
  EXPECT_EQ(TranslateText("Yara"), "[i/A/r/a]");
  // but the y of an oy stays, and one after a consonant is an i with a
  // diaeresis, so that the rules can tell it from a Portuguese i
  EXPECT_EQ(TranslateText("boy"), "[b/o/y]");
  EXPECT_EQ(TranslateText("Royal"), "[r/o/y/A/l]");
  EXPECT_EQ(TranslateText("city"), "[c/i/t/I/ /_\"]");
  // Consonants only: spelled out letter by letter.
  EXPECT_EQ(TranslateText("BCD"), "[ /_b][ /_c][ /_d]");
  // Bytes without a mapping become a word of the byte 1, spelled out.
  EXPECT_EQ(TranslateText("\x9B"), "[ /_\x01]");
  EXPECT_EQ(TranslateText("a\x01" "b"), "[a][ /_\x01][ /_b]");
  EXPECT_EQ(TranslateText("\xA7"), "[ /_\xA7]");
  // Digits and punctuation are words of their own.
  EXPECT_EQ(TranslateText("ab,"), "[a/b][ /_,]");
}

TEST_F(Translator, ExceptionsServeFinalSAndM) {
  ASSERT_TRUE(LoadRules(IdentityRules()));
  ASSERT_TRUE(LoadExceptions("zeta=zz\n\ncasa=kaza|house\nbroken line\n"));
  EXPECT_EQ(WordExceptionCount(), 3);
  EXPECT_EQ(TranslateText("casa"), "[k/A/z/a]");
  EXPECT_EQ(TranslateText("casas"), "[k/A/z/a/s]");
  EXPECT_EQ(TranslateText("casam"), "[k/A/z/a/m]");
  EXPECT_EQ(TranslateText("casasms"), "[k/A/z/a/s/m/s]");
  // The vowel count is the extracted word's: zeta keeps two vowels, but zz
  // holds only consonants and is spelled out.
  EXPECT_EQ(TranslateText("zeta"), "[ /_z][ /_z]");
  EXPECT_EQ(TranslateText("cas"), "[c/a/s]");
  EXPECT_EQ(TranslateText("broken line"), "[b/r/o/k/E/n][l/I/n/e]");
}

TEST_F(Translator, EmptyReplacementSilencesTheWord) {
  ASSERT_TRUE(LoadRules(IdentityRules()));
  ASSERT_TRUE(LoadExceptions("hum=\n"));
  EXPECT_EQ(TranslateText("hum"), "");
  EXPECT_EQ(TranslateText("a hum casa"), "[a][c/A/s/a]");
  // The suffix taken off for the search stays.
  EXPECT_EQ(TranslateText("hums"), "[ /_s]");
}

// Each byte from 128 translates as the text it stands for; the rows are those
// of the replacement table, bytes without a mapping included.
TEST_F(Translator, HighBytesTranslateAsTheirReplacement) {
  ASSERT_TRUE(LoadRules(IdentityRules()));
  const std::pair<const char*, const char*> rows[] = {
      {"ss", "\x80\x87\xC7\xE7"},        {"a'", "\x86\x8F\xA0\xC1\xE1"},
      {"a`", "\x85\xC0\xE0"},             {"a^", "\x83\xC2\xE2"},
      {"a~", "\x84\x8E\xC3\xC4\xE3\xE4"}, {"a", "\xC5\xE5"},
      {"ae", "\x91\xC6\xE6"},             {"e'", "\x82\x90\xC9\xE9"},
      {"e`", "\x8A\xC8\xE8"},             {"e^", "\x88\xCA\xEA"},
      {"e\"", "\x89\xCB\xEB"},            {"i'", "\xA1\xCD\xED"},
      {"i`", "\x8D\xCC\xEC"},             {"i^", "\x8C\xCE\xEE"},
      {"i\"", "\x8B\xCF\xEF"},            {"o'", "\xA2\xD3\xF3"},
      {"o`", "\x95\xD2\xD6\xF2\xF6"},     {"o^", "\x93\xD4\xF4"},
      {"o~", "\x94\x99\xD5\xF5"},         {"u'", "\xA3\xDA\xFA"},
      {"u`", "\x97\xD9\xF9"},             {"u^", "\x96\xDB\xFB"},
      {"u\"", "\x81\x9A"},                 {"u", "\xDC\xFC"},
      {"nh", "\xA4\xA5\xD1\xF1"},         {"y-", "\x98"},
      {"-", "\x92"},                        {"x", "\xD7\xF7"},
      {"0", "\xD8\xF8"},                   {"?", "\xA8\xBF"},
      {"!", "\xAD"},                        {"\"", "\xAE\xAF"},
      {"\x01",
       "\x9B\x9C\x9D\x9E\x9F\xA6\xA9\xAA\xAC\xB0\xB1\xB2\xB3\xB4\xB5\xB6\xB7\xB8\xB9\xBA\xBC"
       "\xBD\xBE\xD0\xDD\xDE\xDF\xF0\xFD\xFE\xFF"},
  };
  int covered = 0;
  for (const auto& [replacement, bytes] : rows) {
    for (const char* b = bytes; *b; ++b, ++covered) {
      // Blanks around: a y that a byte yields never becomes i, a written one
      // beside a letter does.
      const std::string text = std::string(" ") + *b + " ";
      EXPECT_EQ(TranslateText(text), TranslateText(std::string(" ") + replacement + " "))
          << "byte " << int(static_cast<unsigned char>(*b));
    }
  }
  // Three bytes stand for other bytes of the upper half, which are words of
  // their own.
  EXPECT_EQ(TranslateText("\xA7"), "[ /_\xA7]");
  EXPECT_EQ(TranslateText("\xAB"), "[ /_\xAA]");
  EXPECT_EQ(TranslateText("\xBB"), "[ /_\xBA]");
  // No byte from 128 to 255 was left out of the rows.
  EXPECT_EQ(covered + 3, 128);
}

TEST_F(Translator, RulesOfOneKeyMustBeConsecutive) {
  ASSERT_TRUE(LoadRules("(A)B=1|\n(B)=b|\n(A)=2|\n"));
  // The second A rule was chained into B's list, where it never fits.
  EXPECT_EQ(TranslateText("ba"), "[b/ /_A]");
  EXPECT_EQ(TranslateText("ab"), "[1/b]");
}

TEST_F(Translator, MalformedLinesAreMendedOrSkipped) {
  ASSERT_TRUE(LoadRules(
      "| a comment line\n"
      "\n"
      "()=x|empty match\n"
      "(a)=x|lower-case key\n"
      "(\x80)=x|key outside the table\n"
      "(B\r\n"
      "(CDEFGHI)=c|\n"
      "(D)=0123456789ABCDEF|\n"
      "(E)=e\r\n"));
  const TRuleLoadReport report = LastRuleLoadReport();
  EXPECT_EQ(report.rules, 4);
  EXPECT_EQ(report.skippedLines, 5);
  // (B has no parts after MATCH: its output is empty.
  EXPECT_EQ(TranslateText("ba"), "[/ /_A]");
  // MATCH keeps 5 characters, OUTPUT 11; CR LF line ends are fine.
  EXPECT_EQ(TranslateText("cdefgd"), "[c/0123456789A]");
  EXPECT_EQ(TranslateText("ee"), "[E/e]");
}

TEST_F(Translator, LoadersReportMissingFiles) {
  ASSERT_TRUE(LoadRules("(A)=x|\n"));
  ASSERT_TRUE(LoadExceptions("a=b\n"));
  EXPECT_FALSE(LoadTranslatorRules(TempPath("no-such-file.rgr")));
  EXPECT_EQ(TranslateText("e"), "[ /_E]");
  EXPECT_FALSE(LoadWordExceptions(TempPath("no-such-file.exc")));
  EXPECT_EQ(WordExceptionCount(), 0);
}

// A file that is a folder, empty, or holds nothing usable fails as a missing
// one does, and leaves nothing behind.
TEST_F(Translator, FilesWithNothingUsableFailAsMissingOnes) {
  const std::string folder = TempPath("folder");
  std::filesystem::create_directories(folder);
  struct {
    const char* what;
    bool rules;  // else exceptions
    std::string path;
  } cases[] = {
      {"rules empty", true, WriteFile("e.rgr", "")},
      {"rules of comments and bad keys", true, WriteFile("g.rgr", "| comment\n()=x\n(a)=x\n\x01\x02\x03\n")},
      {"rules a folder", true, folder},
      {"exceptions empty", false, WriteFile("e.exc", "")},
      {"exceptions without a word", false, WriteFile("g.exc", "no equals\n=y\n\n")},
      {"exceptions a folder", false, folder},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(LoadRules("(A)=x|\n"));
    ASSERT_TRUE(LoadExceptions("a=b\n"));
    if (c.rules) {
      EXPECT_FALSE(LoadTranslatorRules(c.path)) << c.what;
      EXPECT_EQ(TranslateText("e"), "[ /_E]") << c.what;
    } else {
      EXPECT_FALSE(LoadWordExceptions(c.path)) << c.what;
      EXPECT_EQ(WordExceptionCount(), 0) << c.what;
    }
  }
  std::filesystem::remove_all(folder);
}

TEST_F(Translator, ExceptionFileStopsAt15000Entries) {
  std::string text;
  for (int i = 0; i < 15010; ++i) text += "w" + std::to_string(i) + "=x\n";
  ASSERT_TRUE(LoadExceptions(text));
  EXPECT_EQ(WordExceptionCount(), 15000);
}

struct TContextCase {
  const char* rule;
  const char* word;
  bool applies;
};

// Each rule outputs 1 for X; when it does not apply, the fallback outputs 0.
// X and x stand for the key U, so that the words are not spelled out.
const TContextCase ContextCases[] = {
    {"#(X)", "aex", true},    {"#(X)", "a'x", true},     {"#(X)", "x", false},
    {"#(X)", "bx", false},    {"#B(X)", "aebx", true},    {"%(X)", "x", true},
    {"%(X)", "ax", false},    {"%B(X)", "bx", true},      {"%B(X)", "abx", false},
    {"](X)", "ax", true},     {"](X)", "ox", true},       {"](X)", "ex", false},
    {"](X)", "a~x", true},    {"](X)", "x", false},       {"_(X)", "x", true},
    {"_(X)", "ex", true},     {"_(X)", "e'x", true},      {"_(X)", "bx", false},
    {"%_(X)", "ux", true},    {"|(X)", "nx", true},       {"|(X)", "sx", true},
    {"|(X)", "rx", true},     {"|(X)", "tx", false},      {"|(X)", "x", false},
    {"B(X)", "bx", true},     {"B(X)", "cx", false},      {"(X)#", "xa", true},
    {"(X)#", "x", false},     {"(X)#", "xb", false},      {"(X)#B", "xaeb", true},
    {"(X)%", "x", true},      {"(X)%", "xa", false},      {"(X)&", "xl", true},
    {"(X)&", "xz", true},     {"(X)&", "xt", false},      {"(X)&", "x", false},
    {"(X)*", "xt", true},     {"(X)*", "xr", false},      {"(X)*", "xl", false},
    {"(X)*", "x", false},     {"(X)*", "xa", false},      {"(X)*T", "xt", true},
    {"(X)+", "xe", true},     {"(X)+", "xi", true},       {"(X)+", "xa", false},
    {"(X)+", "x", false},     {"(X)+B", "xe'b", true},    {"(X)[", "x", true},
    {"(X)[", "xt", true},     {"(X)[", "xh", false},      {"(X)[", "xa", false},
    {"(X)[T", "xt", true},    {"(X)\\%", "x", true},      {"(X)\\%", "xs", true},
    {"(X)\\%", "xa", false},  {"(X)B", "xb", true},       {"(X)B", "xc", false},
    {"(XA)", "xa", true},     {"(XA)", "x", false},       {"(X')", "x'", true},
};

TEST_F(Translator, ContextSymbols) {
  for (const TContextCase& c : ContextCases) {
    std::string rule = c.rule, word = c.word;
    for (char& ch : rule) ch = ch == 'X' ? 'U' : ch;
    for (char& ch : word) ch = ch == 'x' ? 'u' : ch;
    ASSERT_TRUE(LoadRules(rule + "=1|\n(U)=0|\n"));
    const std::string out = TranslateText(word);
    EXPECT_NE(out.find(c.applies ? '1' : '0'), std::string::npos) << c.rule << " on " << c.word << ": " << out;
  }
}

TEST_F(Translator, BangHoldsWhereTheStressLiesOutsideTheMatch) {
  // (E)! takes an unstressed e; a stressed one, an accented one and the one
  // vowel of a word that the stress finder leaves unmarked go on to (E).
  std::string rules = "(E)!=1|\n(E)=0|\n";
  for (char c = 'A'; c <= 'Z'; ++c)
    if (c != 'E') rules += std::string("(") + c + ")=" + static_cast<char>(c + 32) + "|\n";
  ASSERT_TRUE(LoadRules(rules));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"peteca", "[p/1/t/0/c/a]"},        // petEca
      {"ele", "[0/l/1]"},                 // Ele
      {"dez", "[d/0/z]"},                 // one vowel, no mark
      {"mel", "[m/0/l]"},                 // one vowel and final l: mEl
      {W("café"), "[c/a/f/0/ /_']"},      // the accent on the matched e itself
      {W("pêssego"), "[p/0/ /_^/s/s/1/g/o]"},  // the accent on another e
      {W("número"), "[n/u/ /_'/m/1/r/o]"},
  };
  for (const auto& [word, expected] : cases) EXPECT_EQ(TranslateText(word), expected) << word;
}

TEST_F(Translator, StressedVowelPassesUpperCaseToItsSegment) {
  ASSERT_TRUE(LoadRules("(C)=k|\n(A)=yxa|\n(S)=s|\n(O)=w|\n"));
  EXPECT_EQ(TranslateText("casa"), "[k/yxA/s/yxa]");
  // A segment without a vowel stays as it is.
  EXPECT_EQ(TranslateText("coso"), "[k/w/s/w]");
}

}  // namespace
