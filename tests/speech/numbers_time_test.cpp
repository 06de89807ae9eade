// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers, time and date from recorded words: which waves, and how they are
// joined into one sound.
#include "speech_fixture.h"

#include "speech/numbers.h"

namespace {

using RecordedNumbers = SpeechTest;
using Lines = std::vector<std::string>;

Lines Numbers(std::initializer_list<const char*> names) {
  Lines out;
  // The mark "=" is dropped and the rest kept, so "_um" becomes the log line "number _um" and
  // "=_hora" becomes "word _hora".
  for (const char* n : names) out.push_back(std::string(n[0] == '_' ? "number " : "word ") + (n[0] == '_' ? n : n + 1));
  return out;
}

// "_x" is a number word, "=_x" a word played with PlayWord.
TEST_F(RecordedNumbers, WordWaveNames) {
  struct Case {
    const char* words;  // UTF-8
    bool feminine;
    Lines names;
  };
  // Wave names are at most eight characters with the underscore, and carry no accents:
  // "quatrocentos" gives "_quatroc". "dezessete" is spelt "_dezeset", because a plain cut would
  // give "_dezesse", the name "dezesseis" has. The feminine form changes a closing "um" or "dois";
  // in "um mil" the "um" is not last and stays.
  const Case cases[] = {
      {"zero", false, Numbers({"_zero"})},
      {"dezesseis", false, Numbers({"_dezesse"})},
      {"dezessete", false, Numbers({"_dezeset"})},
      {"quatrocentos", false, Numbers({"_quatroc"})},
      {"dois milhões trezentos mil e um", false,
       Numbers({"_dois", "_milhoes", "_trezent", "_mil", "_e", "_um"})},
      {"um trilhão ", false, Numbers({"_um", "_trilhao"})},
      {"dois trilhões ", false, Numbers({"_dois", "_trilhoe"})},
      {"um", true, Numbers({"_uma"})},
      {"dois", true, Numbers({"_duas"})},
      {"vinte e um", true, Numbers({"_vinte", "_e", "_uma"})},
      {"vinte e dois", true, Numbers({"_vinte", "_e", "_duas"})},
      {"um mil", true, Numbers({"_um", "_mil"})},
      {"doze", true, Numbers({"_doze"})},
      {"um", false, Numbers({"_um"})},
      {"  dois   tres ", false, Numbers({"_dois", "_tres"})},
      {"", false, {}},
  };
  for (const auto& c : cases) {
    // The log grows from call to call, so it is emptied to compare this row alone.
    SpeechLog().clear();
    PlayNumberWords(W(c.words), c.feminine);
    EXPECT_EQ(Log(), c.names) << c.words << (c.feminine ? " (feminine)" : "");
  }
}

TEST_F(RecordedNumbers, TimesOfDay) {
  struct Case {
    int hour, minute;
    Lines names;
  };
  // Hours are feminine and minutes masculine, so 2:02 says "duas" and then "dois". Hours 0 and 1
  // take the singular "hora", and minute 0 is left out together with its unit.
  const Case cases[] = {
      {1, 1, Numbers({"_uma", "=_hora", "_um", "=_minuto"})},
      {0, 0, Numbers({"_zero", "=_hora"})},
      {14, 30, Numbers({"_quatorz", "=_horas", "_trinta", "=_minutos"})},
      {2, 2, Numbers({"_duas", "=_horas", "_dois", "=_minutos"})},
      {21, 0, Numbers({"_vinte", "_e", "_uma", "=_horas"})},
  };
  for (const auto& c : cases) {
    SpeechLog().clear();
    SpeakTime(static_cast<uint16_t>(c.hour), static_cast<uint16_t>(c.minute));
    EXPECT_EQ(Log(), c.names) << c.hour << ":" << c.minute;
  }
}

TEST_F(RecordedNumbers, Dates) {
  struct Case {
    int day, month, year;
    Lines names;
  };
  // Day 1 is the ordinal "_primeir", not a number. Years from 2000 are "dois mil" with the rest
  // after a separately played "=_e", which 2000 itself lacks; inside the rest the "_e" belongs to
  // the number, as in 2024. The year 1999 is spoken by its last two digits.
  const Case cases[] = {
      {1, 1, 2000, Numbers({"=_Sabado", "=_primeir", "=_de", "=_Janeiro", "=_de", "_dois", "_mil"})},
      {15, 9, 2007,
       Numbers({"=_Sabado", "_quinze", "=_de", "=_Setembr", "=_de", "_dois", "_mil", "=_e", "_sete"})},
      {31, 12, 1999,
       Numbers({"=_Sexta", "_trinta", "_e", "_um", "=_de", "=_Dezembr", "=_de", "_noventa", "_e", "_nove"})},
      {2, 3, 2100, Numbers({"=_Terca", "_dois", "=_de", "=_Marco", "=_de", "_dois", "_mil", "=_e"})},
      {20, 2, 2024,
       Numbers({"=_Terca", "_vinte", "=_de", "=_Feverei", "=_de", "_dois", "_mil", "=_e", "_vinte", "_e",
                "_quatro"})},
      // A month the calendar does not have: no weekday and no month name.
      {5, 13, 2024, Numbers({"_cinco", "=_de", "=_de", "_dois", "_mil", "=_e", "_vinte", "_e", "_quatro"})},
  };
  for (const auto& c : cases) {
    SpeechLog().clear();
    SpeakDate(static_cast<uint16_t>(c.day), static_cast<uint16_t>(c.month), static_cast<uint16_t>(c.year));
    EXPECT_EQ(Log(), c.names) << c.day << "/" << c.month << "/" << c.year;
  }
}

TEST_F(RecordedNumbers, TheClockNow) {
  // The headless clock starts on Monday 2024-01-15 at 09:00.
  SpeakCurrentTime();
  EXPECT_EQ(Log(), Numbers({"_nove", "=_horas"}));
  SpeechLog().clear();
  SpeakCurrentDate();
  EXPECT_EQ(Log(), Numbers({"=_Segunda", "_quinze", "=_de", "=_Janeiro", "=_de", "_dois", "_mil", "=_e",
                            "_vinte", "_e", "_quatro"}));
}

// A word wave: a 44-byte header and n samples of value v.
TWaveBuffer WordWave(uint32_t n, uint8_t v) { return ToneWave(n, v); }

// The sample value of each file tells which word a stretch of the joined sound came from.
TEST_F(RecordedNumbers, WordsSoundAsOneWaveUntilTheBufferIsFull) {
  WriteFile("letras/_vinte.wav", WordWave(20000, 1));
  WriteFile("letras/_e.wav", WordWave(5000, 2));
  WriteFile("letras/_um.wav", WordWave(8000, 3));
  WriteFile("letras/_dois.wav", WordWave(1000, 4));
  PlayNumberWords("vinte e dois", false);
  // 20000 + 5000 + 1000 samples fit the buffer of 30000, so a single wave goes out.
  ASSERT_EQ(WaveLengths(), (std::vector<uint32_t>{26000}));
  const auto& b = plat::headless::Waves()[0].bytes;
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[19999], 1);
  // Sample 20000 is the first of "_e", and 25000 the first of "_dois": the headers are left out
  // and no gap is put between words.
  EXPECT_EQ(b[20000], 2);
  EXPECT_EQ(b[25000], 4);

  // 20000 + 5000 + 8000 passes 30000: the first two sound, then the third.
  plat::headless::Reset();
  // The console is started again on the fresh backend; Waves() then counts from 0 for the second
  // part.
  ConsoleStartup();
  PlayNumberWords("vinte e um", false);
  EXPECT_EQ(WaveLengths(), (std::vector<uint32_t>{25000, 8000}));
  // The second wave may start when the first ends, but must not overlap it.
  EXPECT_LE(plat::headless::Waves()[0].end, plat::headless::Waves()[1].start);
}

TEST_F(RecordedNumbers, BadWordWavesAreSkippedOrCut) {
  WriteFile("letras/_vinte.wav", WordWave(1000, 1));
  WriteFile("letras/_e.wav", TWaveBuffer(20, 0));             // shorter than a header
  WriteFile("letras/_um.wav", WordWave(40000, 3));           // more than the buffer holds
  // "_um" does not fit behind the 1000 samples of "_vinte", so those are played first; then "_um"
  // fills an empty buffer and loses its last 10000 samples. Both "_e" and the missing "_tres" add
  // nothing.
  PlayNumberWords("vinte e um e tres", false);               // _tres is missing
  EXPECT_EQ(WaveLengths(), (std::vector<uint32_t>{1000, 30000}));
}

TEST_F(RecordedNumbers, AWordWaveOfMoreThanFourGigabytesIsCutToTheBuffer) {
  // Sparse: 4 GB and 100 samples behind the header, of which the first
  // 30000 are read.
  WriteFile("letras/_um.wav", WordWave(100, 3));
  // The low 32 bits of this file size are 144, which would look like a header and 100 samples. The
  // expected 30000 therefore fails if the length is ever held in 32 bits.
  std::filesystem::resize_file(Path("letras/_um.wav"), 44 + (uint64_t{1} << 32) + 100);
  PlayNumberWords("um", false);
  EXPECT_EQ(WaveLengths(), (std::vector<uint32_t>{30000}));
}

TEST_F(RecordedNumbers, NumbersInTextsUseTheJoinedWords) {
  WriteFile("letras/_vinte.wav", WordWave(2000, 1));
  WriteFile("letras/_e.wav", WordWave(500, 2));
  WriteFile("letras/_um.wav", WordWave(800, 3));
  SpeakText("21");
  // 2000 + 500 + 800 samples: the number inside a text goes through the same joining, and the
  // blank group after it adds no wave.
  EXPECT_EQ(WaveLengths(), (std::vector<uint32_t>{3300}));
}

TEST_F(RecordedNumbers, AKeyCutsTheWordsShort) {
  // One second of sound, so a clock still below 400 ms shows that the key at 300 ms ended the
  // wait.
  WriteFile("letras/_vinte.wav", WordWave(11025, 1));
  Script("wait 300\n\"x\"\n");
  PlayNumberWords("vinte", false);
  EXPECT_LT(plat::headless::Now(), 400u);
  ASSERT_EQ(plat::headless::Waves().size(), 1u);
  EXPECT_TRUE(plat::headless::Waves()[0].cut);
  // The key that silenced the word is still there for the program to read.
  EXPECT_EQ(ReadKeyCode(), 'x');
}

}  // namespace
