// SPDX-License-Identifier: GPL-3.0-or-later
// The diphone synthesizer on a tiny database written by the test.
#include "fixture.h"

#include "speech/speech.h"
#include "diphone/translator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

// Samples as runs: "129x1000 128x300 130x500".
std::string Runs(const std::vector<uint8_t>& s) {
  // An empty input gives an empty string, which is how a case says that nothing was spoken. The
  // samples 129, 129, 128 give "129x2 128x1".
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    // j starts on i itself, so the comparison holds at least once and each round moves on by one
    // sample or more; the outer loop can't stall.
    size_t j = i;
    while (j < s.size() && s[j] == s[i]) ++j;
    out += (out.empty() ? "" : " ") + std::to_string(s[i]) + "x" + std::to_string(j - i);
    i = j;
  }
  return out;
}

// The rows below fill this by position, so a field added or moved here shifts the values of each
// row.
struct TSpeakCase {
  const char* what;
  // A unit's place here decides its sample value, so reordering a table changes the expected runs
  // even though the database is sorted on disk.
  std::vector<TFixtureUnit> units;
  std::string phonetic;
  // All three count samples and go to Open in this order. With cut 400 and minimum 300, an
  // unstressed unit of 1000 keeps 600, one of 500 would keep 100 and is raised to 300, and one of
  // 200 is already under the minimum and stays whole.
  int cut, minimum, gap;
  std::string runs;                  // expected samples
  // Names are spelled as the phonetic text has them, with the stressed vowel in capitals, while
  // the table is upper case throughout: "$kA" is found as "$KA".
  std::vector<std::string> outcomes;  // expected unit reports
};

class SpeakCases : public ::testing::TestWithParam<TSpeakCase> {};

// Each row gets its own voice on disk, speaks one phonetic text and is checked twice: the samples
// show what was heard, the outcomes show by which units it was reached. Two different fall-backs
// could sound alike, so neither check replaces the other.
TEST_P(SpeakCases, SpeaksTheUnitsItShould) {
  const TSpeakCase& c = GetParam();
  VoiceFixture v;
  // A database must hold a unit to open; one no case speaks stands in for none.
  v.WriteDatabase(c.units.empty() ? std::vector<TFixtureUnit>{{"$QQQQ", 1}} : c.units);
  // Written for each row, though only "_b" speaks it: the character code of b is 98, hence the
  // file name. The value 200 keeps it apart from the table units, which count up from 129.
  v.WriteLetter("_98", 700, 200);
  // An assertion, not an expectation: with a voice that did not open, the comparisons below would
  // only add noise to the report.
  ASSERT_EQ(v.Open(c.cut, c.minimum, c.gap), 0);
  v.Speak(c.phonetic);
  EXPECT_EQ(Runs(v.samples), c.runs) << c.what;
  EXPECT_EQ(v.Outcomes(), c.outcomes) << c.what;
}

// Values: the first unit of a table sounds as 129, the second 130, ...
const TSpeakCase Cases[] = {
    {"segments of a short word join; the gap follows all but the last unit",
     {{"$KAZA", 1000}, {"$KA", 500}}, "[ka/za][ka]", 0, 0, 300,
     "129x1000 128x300 130x500", {"$kaza:found", "$ka:found"}},
    {"a space ends an empty unit without a gap; _b is the letter wave _98",
     {}, "[ /_b]", 0, 0, 300, "200x700", {"_98:found"}},
    {"the comma unit is 4000 samples of silence", {}, "_,", 0, 0, 0, "128x4000", {}},
    {"the period unit", {}, "_.", 0, 0, 0, "128x8000", {}},
    {"the colon unit", {}, "_:", 0, 0, 0, "128x8000", {}},
    {"the semicolon unit", {}, "_;", 0, 0, 0, "128x6000", {}},
    {"silence comes in whole hundreds: a gap of 250 adds 200",
     {{"$KA", 100}}, "[ka][ka]", 0, 0, 250, "129x100 128x200 129x100", {"$ka:found", "$ka:found"}},
    {"unstressed, cut 400 minimum 300: 1000 keeps 600", {{"$KA", 1000}}, "[ka]", 400, 300, 0,
     "129x600", {"$ka:found"}},
    {"unstressed 500 keeps the minimum 300", {{"$KA", 500}}, "[ka]", 400, 300, 0, "129x300",
     {"$ka:found"}},
    {"unstressed 200 keeps all 200", {{"$KA", 200}}, "[ka]", 400, 300, 0, "129x200", {"$ka:found"}},
    {"a stressed unit keeps everything", {{"$KA", 1000}}, "[kA]", 400, 300, 0, "129x1000",
     {"$kA:found"}},
    {"a two-character unit is never cut", {{"$A", 1000}}, "[a]", 400, 300, 0, "129x1000",
     {"$a:found"}},
    {"a missing final vowel falls back to the rest (0.9) and the vowel",
     {{"$KAZ", 1000}, {"$A", 500}}, "[ka/za]", 0, 0, 0, "129x900 130x500",
     {"$kaza:fell back", "$kaz:found", "$a:found"}},
    {"CIRC: the name without vowel and mark, then the vowel with CIRC",
     {{"$KAZ", 1000}, {"$ACIRC", 500}}, "[ka/za^]", 0, 0, 0, "129x900 130x500",
     {"$kazaCIRC:fell back", "$kaz:found", "$aCIRC:found"}},
    {"TIL on an open vowel: the vowel with CIRC, then a short $nn",
     {{"$KACIRC", 1000}, {"$NN", 500}}, "[ka~]", 0, 0, 0, "129x900 130x450",
     {"$kaTIL:fell back", "$kaCIRC:found", "$nn:found"}},
    {"TIL after i: the name without TIL, then $nn",
     {{"$SI", 1000}, {"$NN", 500}}, "[si~]", 0, 0, 0, "129x900 130x450",
     {"$siTIL:fell back", "$si:found", "$nn:found"}},
    {"a leading consonant pair is split off at full length",
     {{"$P", 100}, {"$RA", 500}}, "[pra]", 0, 0, 0, "129x100 130x500", {"$p:found", "$ra:found"}},
    {"a final consonant is its own group", {{"$MA", 500}, {"$R", 100}}, "[mar]", 0, 0, 0,
     "129x500 130x100", {"$ma:found", "$r:found"}},
    {"a two-character group ending in s: the rest at 0.7, then $s", {{"$A", 1000}, {"$S", 100}},
     "[as]", 0, 0, 0, "129x700 130x100", {"$a:found", "$s:found"}},
    {"vowel and semivowel: the rest at 0.6, then the pair", {{"$PA", 1000}, {"$AY", 500}},
     "[pay]", 0, 0, 0, "129x600 130x500", {"$pa:found", "$ay:found"}},
    {"nasal diphthong: the rest with ^ at 0.6, then vowel, semivowel, mark",
     {{"$PACIRC", 1000}, {"$AWTIL", 500}}, "[pa~w]", 0, 0, 0, "129x600 130x500",
     {"$paCIRC:found", "$awTIL:found"}},
    {"a long word closes its unit at the first / after its eighth character",
     {{"$PARALE", 1000}, {"$LEPI", 400}, {"$PEDU", 500}}, "[pa/ra/le/le/pi/pe/du]", 0, 0, 100,
     "129x1000 130x400 128x100 131x500",
     {"$paralelepi:fell back", "$parale:found", "$lepi:found", "$pedu:found"}},
    {"a long word is not closed between a consonant and its vowel",
     {{"$BA", 100}, {"$KABA", 500}}, "[b/a/b/a/b/a/b/a/k/A/b/a]", 0, 0, 100,
     "129x400 128x100 130x500",
     {"$babababa:fell back", "$ba:found", "$ba:found", "$ba:found", "$ba:found", "$kAba:found"}},
};

// Each case is named by its description, in capitalised words run together.
std::string CaseName(const ::testing::TestParamInfo<TSpeakCase>& info) {
  // GoogleTest takes only letters, digits and underscores in a parameter name, and the names must
  // be unique. Since the name stops at 60 characters, two descriptions have to differ within their
  // first 60 letters and digits. "the period unit" becomes "ThePeriodUnit".
  std::string name;
  bool up = true;
  for (const char* p = info.param.what; *p && name.size() < 60; ++p) {
    // isalnum and toupper are undefined for negative values other than EOF, which a plain char
    // above 127 can be.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (!std::isalnum(c)) {
      // Spaces and punctuation are dropped and only mark that the next character starts a word;
      // several in a row count as one break.
      up = true;
      continue;
    }
    name += up ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
    up = false;
  }
  return name;
}

// The tests appear as Diphone/SpeakCases.SpeaksTheUnitsItShould/ followed by the name from
// CaseName, which is what a test filter has to match.
INSTANTIATE_TEST_SUITE_P(Diphone, SpeakCases, ::testing::ValuesIn(Cases), CaseName);

TEST(DiphoneSpeak, MissingTwoCharacterUnitIsThreeHundredSamplesOfNoise) {
  VoiceFixture v;
  v.WriteDatabase({{"$KA", 100}});
  ASSERT_EQ(v.Open(), 0);
  v.Speak("[s]");
  ASSERT_EQ(v.samples.size(), 300u);
  // Only the range is checked, 80 values from 88 to 167, so the test does not depend on the exact
  // noise produced.
  for (uint8_t s : v.samples) {
    EXPECT_GE(s, 88);
    EXPECT_LE(s, 167);
  }
  EXPECT_EQ(v.Outcomes(), (std::vector<std::string>{"$s:noise"}));
}

// The database opens but holds nothing that "[ka]" could use, neither the whole unit nor a part of
// it.
TEST(DiphoneSpeak, UnitsMissingFromTheIndexAreNotFound) {
  VoiceFixture v;
  v.WriteDatabase({{"$ZZ", 10}});
  ASSERT_EQ(v.Open(), 0);
  v.Speak("[ka]");
  for (const auto& r : v.reports) EXPECT_NE(r.outcome, TUnitOutcome::Found) << r.name;
  // Without this the loop above would also pass when no report at all was made.
  EXPECT_FALSE(v.reports.empty());
}

// Where the written fall-backs would leave a consonant with nowhere to go,
// the unit is spoken by syllables, so no part of a long word falls silent.
TEST(DiphoneSpeak, UnitWhoseFallBacksDropAPartIsSpokenBySyllables) {
  VoiceFixture v;
  // In table order the values are $KAZA 129, $KU 130, $PAR 131, $TA 132 and $TCHI 133.
  v.WriteDatabase({{"$KAZA", 1000}, {"$KU", 500}, {"$PAR", 300}, {"$TA", 200}, {"$TCHI", 100}});
  ASSERT_EQ(v.Open(), 0);
  v.Speak("[ka/za/ku]");
  // Both pieces keep their full length: the 0.9 shortening of the vowel fall-back does not apply
  // when a unit is spoken by syllables.
  EXPECT_EQ(Runs(v.samples), "129x1000 130x500");
  EXPECT_EQ(v.Outcomes(), (std::vector<std::string>{"$kazaku:fell back", "$kaza:found", "$ku:found"}));
  v.Speak("[pAr/tcha]");  // no $TCHA, $TCH or $A: what is missing is reported
  // Only the reports of the second text are expected, so Speak has to start its records afresh.
  // $TCHI is in the database but does not stand in for "$tch", which is lost without sound; the
  // two-character "$a" becomes noise instead.
  EXPECT_EQ(v.Outcomes(), (std::vector<std::string>{"$pArtcha:fell back", "$pAr:found",
                                                     "$tch:lost", "$a:noise"}));
}

// The whole unit is missing, so it is split into three, and the cut is decided for each syllable.
// "ka" and "ku" lose 400 of their 1000 samples, while "zA" carries the stress and keeps them all.
TEST(DiphoneSpeak, StressedSyllableOfASplitUnitIsNotCut) {
  VoiceFixture v;
  v.WriteDatabase({{"$KA", 1000}, {"$ZA", 1000}, {"$KU", 1000}});
  ASSERT_EQ(v.Open(400, 100, 0), 0);
  v.Speak("[ka/zA/ku]");
  EXPECT_EQ(Runs(v.samples), "129x600 130x1000 131x600");
}

// Works on the name alone, with no voice opened. The leading $ is dropped, "tch" and "lh" stay
// whole, a mark such as CIRC stays with its vowel, and a capital vowel counts like a small one. In
// "kompra" the m closes the first syllable and "pr" opens the next; y closes "pay" but opens "ya",
// where a vowel follows.
TEST(DiphoneSyllables, CutsAtTheUsualPlaces) {
  struct {
    const char* name;
    std::vector<std::string> syllables;
  } cases[] = {
      {"$batata", {"ba", "ta", "ta"}},
      {"$pArtcha", {"pAr", "tcha"}},
      {"$kompra", {"kom", "pra"}},
      {"$kazaCIRC", {"ka", "zaCIRC"}},
      {"$paylha", {"pay", "lha"}},
      {"$aeya", {"a", "e", "ya"}},
  };
  for (const auto& c : cases) EXPECT_EQ(DiphoneSyllables(c.name), c.syllables) << c.name;
}

TEST(DiphoneSpeak, LongTextIsPlayedInPiecesThatFitTheBuffer) {
  VoiceFixture v;
  // Five units of 30000 make 150000 samples. Two pieces of at most 63956 hold only 127912, so at
  // least three flushes are needed; the total shows that nothing is lost or repeated at the joins.
  v.WriteDatabase({{"$KA", 30000}});
  ASSERT_EQ(v.Open(), 0);
  v.Speak("[kA][kA][kA][kA][kA]");
  EXPECT_EQ(v.samples.size(), 150000u);
  ASSERT_GE(v.flushes.size(), 3u);
  for (size_t n : v.flushes) EXPECT_LE(n, 63956u);
}

TEST(DiphoneSpeak, LetterFileNotInWaveFormIsNotFound) {
  VoiceFixture v;
  v.WriteDatabase({{"$KA", 100}});
  ASSERT_EQ(v.Open(), 0);
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // Speak looks for the letter.
  std::ofstream(v.letters / "_98.wav") << "not a wave at all";
  v.Speak("[ /_b]");
  // The bytes of the bad file must not be played as if they were samples.
  EXPECT_TRUE(v.samples.empty());
  EXPECT_EQ(v.Outcomes(), (std::vector<std::string>{"_98:lost"}));
}

// The data file shrinking under an open voice: what cannot be read is not
// passed off as the unit (no silence in its place, no "found"), and a
// listed unit that fails to read never sends a consonant name down the
// nasal fall-back.
TEST(DiphoneSpeak, UnitTheDataFileNoLongerHoldsIsMissing) {
  // With the data file emptied, "$ka" is lost without sound, while "$kr" falls back to two
  // consonants of 300 noise samples each, 600 in all. With 50 bytes left, $KA, first in the file
  // at one byte a sample, still gives its first 50.
  struct {
    const char* phonetic;
    uintmax_t dataBytes;
    size_t samples;
    std::vector<std::string> outcomes;
  } cases[] = {
      {"[ka]", 0, 0, {"$ka:lost"}},
      {"[kr]", 0, 600, {"$kr:fell back", "$k:noise", "$r:noise"}},
      {"[ka]", 50, 50, {"$ka:found"}},
  };
  for (const auto& c : cases) {
    VoiceFixture v;
    v.WriteDatabase({{"$KA", 100}, {"$KR", 100}});
    ASSERT_EQ(v.Open(), 0);
    // This has to come after Open, which refuses a database whose data file is already too short
    // for its index.
    fs::resize_file(v.diphones / "KV.DIF", c.dataBytes);
    v.Speak(c.phonetic);
    EXPECT_EQ(v.samples.size(), c.samples) << c.phonetic << " " << c.dataBytes;
    // The right number of samples is not enough here: they must carry the unit's own value 129 and
    // not the silence value 128.
    if (c.outcomes.back() == "$ka:found") {
      EXPECT_EQ(static_cast<size_t>(std::count(v.samples.begin(), v.samples.end(), 129)), c.samples);
    }
    EXPECT_EQ(v.Outcomes(), c.outcomes) << c.phonetic << " " << c.dataBytes;
  }
}

// Malformed phonetic text: a lone "_" at the end, "[" without "]", a group
// far longer than a unit. Nothing is read past the text and no part of a
// long group is dropped.
TEST(DiphoneSpeak, MalformedPhoneticTextIsSpokenSafely) {
  // An empty outcomes list marks the case that is checked by its total length, since where a group
  // of 60 vowels is divided is not fixed here. A group without "]" is spoken when the text ends,
  // and a "_" inside a group becomes part of the unit name.
  struct {
    std::string phonetic;
    std::vector<std::string> outcomes;
  } cases[] = {
      {"[ka]_", {"$ka:found"}},
      {"[ka", {"$ka:found"}},
      {"[ka/_", {"$ka_:fell back", "$ka:found", "$_:noise"}},
      {std::string("[") + std::string(60, 'a') + "]", {}},
  };
  for (const auto& c : cases) {
    VoiceFixture v;
    // A lookup function takes the place of an opened database, so these cases exercise the parsing
    // and the fall-backs without sound files. It is asked for names in upper case.
    diphone::State.DiphoneLookup = [](const std::string& n) { return n == "$KA" || n == "$A"; };
    v.Speak(c.phonetic);
    if (c.outcomes.empty()) {
      size_t spoken = 0;
      // Only depth 0 is added up, because deeper reports are parts of those units and would be
      // counted twice. The 1 taken off each name is its leading $.
      for (const auto& r : v.reports)
        if (r.depth == 0) spoken += r.name.size() - 1;
      EXPECT_EQ(spoken, 60u) << c.phonetic;
    } else {
      EXPECT_EQ(v.Outcomes(), c.outcomes) << c.phonetic;
    }
  }
}

// ----------------------------------------------------------------- opening

// The speed change closes and reopens the voice: the second opening has
// the database, the buffer and the translator's rules as the first had.
TEST(DiphoneOpen, ReopenAfterCloseSpeaksAsBefore) {
  VoiceFixture v;
  v.WriteDatabase({{"$KAZA", 1000}, {"$KA", 500}});
  ASSERT_EQ(v.Open(0, 0, 300), 0);
  v.Speak("[ka/za][ka]");
  // Copied, because the second Speak refills v.samples.
  const std::vector<uint8_t> first = v.samples;
  const std::string translated = TranslateText("a");
  DiphoneClose();
  // With the voice closed the translator has no rules and falls back to the recorded letter. This
  // shows that the rules really went away, so the equal result further down proves that they were
  // loaded again.
  EXPECT_EQ(TranslateText("a"), "[ /_A]");
  // Called directly and not through the fixture, so the reopening has to find everything from the
  // settings already in place, the gap of 300 included.
  ASSERT_EQ(DiphoneOpen(), 0);
  v.Speak("[ka/za][ka]");
  EXPECT_EQ(v.samples, first);
  EXPECT_EQ(TranslateText("a"), translated);
  // Pins the translation itself; otherwise two equal fall-backs to the recorded letter would
  // satisfy the comparison above.
  EXPECT_EQ(translated, "[a]");
}

// Puts a directory where a file was. The file must go first, as both can't have the same name. On
// Linux a directory can be opened for reading and fails only at the read, so a successful open
// proves nothing.
void Folder(const fs::path& p) {
  fs::remove(p);
  fs::create_directory(p);
}
// Replaces the whole content. A literal converted to std::string ends at its first zero byte, so
// bytes that contain zeros must be passed with an explicit length, as the 15-byte index case below
// does.
void Write(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

TEST(DiphoneOpen, ResultsNameWhatIsMissing) {
  struct {
    const char* what;
    // Runs on a complete voice after the database is written and before it is opened, so each row
    // differs from a working voice in one thing.
    std::function<void(VoiceFixture&)> spoil;
    // 0 is an open voice, 1 a problem with the directories or the database, 2 a problem with the
    // rule or exception file.
    int result;
  } cases[] = {
      {"everything there", [](VoiceFixture&) {}, 0},
      {"no letters directory", [](VoiceFixture& v) { fs::remove_all(v.letters); }, 1},
      {"no diphone directory",
       [](VoiceFixture& v) { v.WriteSettings(v.letters.string(), (v.root / "none").string()); }, 1},
      {"no index file", [](VoiceFixture& v) { fs::remove(v.diphones / "KV.IND"); }, 1},
      {"no data file", [](VoiceFixture& v) { fs::remove(v.diphones / "KV.DIF"); }, 1},
      {"no rule file", [](VoiceFixture& v) { fs::remove(v.diphones / "regras.rgr"); }, 2},
      {"no exception file", [](VoiceFixture& v) { fs::remove(v.diphones / "portug.exc"); }, 2},
      // What is there but cannot serve fails as what is missing.
      {"index a folder", [](VoiceFixture& v) { Folder(v.diphones / "KV.IND"); }, 1},
      {"data a folder", [](VoiceFixture& v) { Folder(v.diphones / "KV.DIF"); }, 1},
      {"index empty", [](VoiceFixture& v) { Write(v.diphones / "KV.IND", ""); }, 1},
      {"index shorter than an entry", [](VoiceFixture& v) { Write(v.diphones / "KV.IND", "\3$KA"); }, 1},
      {"index of another kind of file",
       [](VoiceFixture& v) { Write(v.diphones / "KV.IND", std::string("\5\1\2\3\x80\x90\0\0\0\x10\0\0\0\0\0", 15)); },
       1},
      {"data empty", [](VoiceFixture& v) { Write(v.diphones / "KV.DIF", ""); }, 1},
      {"rules a folder", [](VoiceFixture& v) { Folder(v.diphones / "regras.rgr"); }, 2},
      {"rules empty", [](VoiceFixture& v) { Write(v.diphones / "regras.rgr", ""); }, 2},
      {"rules without a rule", [](VoiceFixture& v) { Write(v.diphones / "regras.rgr", "no rule\n\x01\x02\n"); }, 2},
      {"exceptions a folder", [](VoiceFixture& v) { Folder(v.diphones / "portug.exc"); }, 2},
      {"exceptions empty", [](VoiceFixture& v) { Write(v.diphones / "portug.exc", ""); }, 2},
      {"exceptions without a word", [](VoiceFixture& v) { Write(v.diphones / "portug.exc", "x\n=y\n"); }, 2},
  };
  for (auto& c : cases) {
    VoiceFixture v;
    v.WriteDatabase({{"$KA", 100}});
    c.spoil(v);
    EXPECT_EQ(v.Open(), c.result) << c.what;
  }
}

TEST(DiphoneOpen, EmptyBaseNameFails) {
  VoiceFixture v;
  v.WriteDatabase({{"$KA", 100}});
  EXPECT_EQ(v.Open(0, 0, 0, ""), 1);
}

TEST(DiphoneOpen, WindowsStylePathsAreMapped) {
  VoiceFixture v;
  v.WriteDatabase({{"$KA", 100}});
  // A drive path: c: lives under $TECLORA_DRIVES/drive_c.
  fs::create_directories(v.root / "drive_c" / "som");
  // The fixture's letters and diphones paths still name the old places after these moves, so
  // helpers that rely on them would miss the voice.
  fs::rename(v.letters, v.root / "drive_c" / "som" / "letras");
  fs::rename(v.diphones, v.root / "drive_c" / "som" / "difones");
  // Must be set before Open, which resolves the drive paths.
  setenv("TECLORA_DRIVES", v.root.c_str(), 1);
  // One path lacks the final backslash and the other has it; one is spelled as on disk and the
  // other has SOM for a directory created as "som". Both must be found.
  v.WriteSettings("c:\\som\\letras", "C:\\SOM\\difones\\");
  EXPECT_EQ(v.Open(), 0);
  // The stored paths keep the Windows spelling of the settings, and a final backslash is added
  // only where it was absent.
  EXPECT_EQ(diphone::State.SynthLettersDir, "c:\\som\\letras\\");
  EXPECT_EQ(diphone::State.DiphoneDir, "C:\\SOM\\difones\\");
  v.Speak("[ka]");
  // The 100 samples show that the data was read through the mapped path, not merely that the
  // directories were found.
  EXPECT_EQ(v.samples.size(), 100u);
  // The variable belongs to the whole process and would redirect drive paths in later tests. The
  // checks above are expectations, which do not leave the function, so this line is reached even
  // when one fails.
  unsetenv("TECLORA_DRIVES");
}

TEST(DiphoneOpen, CorruptIndexNeverCrashes) {
  VoiceFixture v;
  v.WriteDatabase({{"$A", 100}, {"$KA", 100}, {"$ZA", 100}});
  // A ragged tail, an entry pointing past the data, an over-long name length.
  std::string extra;
  extra += static_cast<char>(3);
  // The explicit length keeps the padding zeros: a name takes eight bytes in an index entry, after
  // the byte that gives its length.
  extra += std::string("$ZE\0\0\0\0\0", 8);
  extra += "\xFF\xFF";
  extra += "\x00\x00\x00\x7F";
  extra += static_cast<char>(200);
  extra += "$ZI\0\0\0\0\0";
  extra += "\x10\x00";
  extra += "\x00\x00\x00\x00";
  extra += "abc";
  // Appended, so the sound entries come first and the damage has to be noticed behind them.
  std::ofstream(v.diphones / "KV.IND", std::ios::binary | std::ios::app).write(extra.data(), extra.size());
  // A damaged database: it does not open, and says which file and why.
  EXPECT_EQ(v.Open(), 1);
  EXPECT_NE(diphone::State.DiphoneDamage.find("KV.IND"), std::string::npos) << diphone::State.DiphoneDamage;
  // Speaking after a refused open must simply come back; no sound or report is checked.
  v.Speak("[ka/za][ze][zi][a]");
  // Whole entries only, one of them past the data: the data file is cut.
  std::ofstream(v.diphones / "KV.IND", std::ios::binary | std::ios::trunc) << "";
  v.WriteDatabase({{"$A", 100}, {"$KA", 100}, {"$ZA", 100}});
  // An index entry is 15 bytes, so this appends exactly one and leaves no ragged tail. The
  // complaint therefore moves from the index to the data file and names the unit that can't be in
  // it.
  std::ofstream(v.diphones / "KV.IND", std::ios::binary | std::ios::app).write(extra.data(), 15);
  EXPECT_EQ(v.Open(), 1);
  EXPECT_NE(diphone::State.DiphoneDamage.find("KV.DIF"), std::string::npos) << diphone::State.DiphoneDamage;
  EXPECT_NE(diphone::State.DiphoneDamage.find("$ZE"), std::string::npos) << diphone::State.DiphoneDamage;
}

// The ways a copy of a sound database is spoiled: each is named, with its
// file, and the database does not open.
TEST(DiphoneOpen, ADamagedDatabaseSaysWhichFileAndWhy) {
  struct Case {
    const char* name;
    const char* file;
  };
  // The names are also the keys compared below. One renamed only here would leave the database
  // unspoiled, and Open would then return 0.
  const Case cases[] = {{"index cut in half", "KV.IND"}, {"data cut short", "KV.DIF"}, {"data of noise", "KV.DIF"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VoiceFixture v;
    std::vector<TFixtureUnit> units;
    for (const char* n : {"$A", "$BA", "$KA", "$LA", "$MA", "$PA", "$SA", "$TA"}) units.push_back({n, 2000});
    v.WriteDatabase(units);
    // Shows that the database is good before it is spoiled, so the later refusal can only come
    // from the damage.
    ASSERT_EQ(v.Open(), 0);
    DiphoneClose();
    const fs::path index = v.diphones / "KV.IND", data = v.diphones / "KV.DIF";
    // Divides before multiplying, to land on a whole entry: 8 entries of 15 bytes are 120, and 120
    // / 30 * 15 is 60, exactly four entries. The cut can't be recognised by a broken last entry.
    if (std::string(c.name) == "index cut in half") fs::resize_file(index, fs::file_size(index) / 30 * 15);
    // Of 8 units with 2000 samples each, 16000 bytes, 12800 remain, so the last two units no
    // longer fit.
    if (std::string(c.name) == "data cut short") fs::resize_file(data, fs::file_size(data) * 4 / 5);
    if (std::string(c.name) == "data of noise") {
      std::string noise;
      uint32_t x = 7;
      // A fixed seed gives the same bytes on each run, and unsigned arithmetic wraps without being
      // undefined. The top byte is taken because the low bits of such a generator repeat quickly.
      // The length equals that of the real data, so size alone does not betray the damage.
      for (uintmax_t i = 0; i < fs::file_size(data); ++i) noise += static_cast<char>((x = x * 1103515245u + 12345u) >> 24);
      std::ofstream(data, std::ios::binary | std::ios::trunc) << noise;
    }
    EXPECT_EQ(v.Open(), 1);
    EXPECT_NE(diphone::State.DiphoneDamage.find(c.file), std::string::npos) << diphone::State.DiphoneDamage;
    EXPECT_NE(diphone::State.DiphoneOpenProblem.find(c.file), std::string::npos) << diphone::State.DiphoneOpenProblem;
  }
}

TEST(DiphoneOpen, ShuffledIndexAndGarbageDataNeverCrash) {
  VoiceFixture v;
  std::string junk;
  // 607 bytes are 40 entries and a tail of 7. As 73 is odd, the pattern runs through all 256 byte
  // values before it repeats.
  for (int i = 0; i < 15 * 40 + 7; ++i) junk += static_cast<char>((i * 73 + 11) & 0xFF);
  std::ofstream(v.diphones / "KV.IND", std::ios::binary).write(junk.data(), junk.size());
  std::ofstream(v.diphones / "KV.DIF", std::ios::binary) << "xyz";
  // Not one entry lies in the data: the voice is as good as missing.
  EXPECT_EQ(v.Open(), 1);
  // Garbage entries beside good ones: it opens and speaks.
  std::string good;
  // Builds one well-formed entry of 15 bytes: name length 1, the name "$" padded to eight bytes,
  // and six bytes for the numbers.
  good += '\x01';
  good += std::string("$\0\0\0\0\0\0\0", 8);
  good += std::string("\x02\0\0\0\0\0", 6);
  std::ofstream(v.diphones / "KV.IND", std::ios::binary | std::ios::trunc) << good << junk;
  // Garbage entries beside good ones are a damaged index.
  EXPECT_EQ(v.Open(), 1);
  EXPECT_NE(diphone::State.DiphoneDamage.find("KV.IND"), std::string::npos) << diphone::State.DiphoneDamage;
  // Passes through diphones, a nasal diphthong, built-in silence and a letter wave; reaching the
  // end without a crash is the whole check.
  v.Speak("[ka/za/ma/ra/ta][pa~w][_,][ /_b]");
}

// A recorded letter that is a folder is a missing letter, not an abort.
TEST(DiphoneSpeak, LetterThatIsAFolderIsLost) {
  VoiceFixture v;
  v.WriteDatabase({{"$KA", 100}});
  ASSERT_EQ(v.Open(), 0);
  // Made after Open, so the obstacle is met only when the letter is spoken.
  fs::create_directory(v.letters / "_98.wav");
  v.Speak("[ /_b]");
  EXPECT_TRUE(v.samples.empty());
  EXPECT_EQ(v.Outcomes(), (std::vector<std::string>{"_98:lost"}));
}

TEST(DiphoneSpeak, LookupWithoutDatabaseReportsWithoutSound) {
  VoiceFixture v;
  // With only a lookup in place the unit search runs in full and its reports say "found", but
  // there is no data to play. "$kazaka" is not known, so it is divided into its three syllables.
  diphone::State.DiphoneLookup = [](const std::string& n) { return n == "$KA" || n == "$ZA"; };
  v.Speak("[ka/za/ka]");
  EXPECT_TRUE(v.samples.empty());
  EXPECT_EQ(v.Outcomes(),
            (std::vector<std::string>{"$kazaka:fell back", "$ka:found", "$za:found", "$ka:found"}));
}

}  // namespace
