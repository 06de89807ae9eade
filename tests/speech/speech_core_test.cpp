// SPDX-License-Identifier: GPL-3.0-or-later
// How the built-in voice cuts a text, what it plays for each piece, and how
// a key silences it.
#include "speech_fixture.h"

#include "console/screen.h"

namespace {

using SpeechCore = SpeechTest;
using Lines = std::vector<std::string>;

// The log gives characters by decimal code, so '1' is "char 49".
std::string Char(int c) { return "char " + std::to_string(c); }

TEST_F(SpeechCore, TextsAreCutIntoNumbersWordGroupsAndCharacters) {
  struct Case {
    const char* text;
    Lines log;
  };
  // Texts are closed with a blank, hence the last "group  " even for an empty text. Leading zeros
  // are single words, and up to six digits form a number; seven digits, or digits joined by a
  // hyphen, are read one by one. A full stop or comma pauses before a blank or the end but not
  // inside "a.b"; a colon before "/" does not pause. After four equal signs the rest are clicks. A
  // hyphen between letters splits the groups silently.
  const Case cases[] = {
      {"0007", {"word _zero", "word _zero", "word _zero", "number _sete", "group  "}},
      {"100", {"number _cem", "group  "}},
      {"21", {"number _vinte", "number _e", "number _um", "group  "}},
      {"1234567", {Char('1'), Char('2'), Char('3'), Char('4'), Char('5'), Char('6'), Char('7'), "group  "}},
      {"123456", {"number _cento", "number _e", "number _vinte", "number _e", "number _tres", "number _mil",
                  "number _e", "number _quatroc", "number _e", "number _cinquen", "number _e", "number _seis", "group  "}},
      {"12-34", {Char('1'), Char('2'), Char('-'), Char('3'), Char('4'), "group  "}},
      {"-5", {"word _MENOS", "number _cinco", "group  "}},
      {"a - b", {"group a ", Char('-'), "pause 150", "group  b "}},
      {"guarda-chuva", {"group guarda", "group chuva "}},
      {"-x", {Char('-'), "group x "}},
      {"--", {Char('-'), Char('-'), "pause 150", "group  "}},
      {"www", {Char('w'), Char('w'), Char('w')}},
      {"WWW.x", {Char('W'), Char('W'), Char('W'), Char('.'), "group x "}},
      {"www site", {"group www site "}},
      {"......", {Char('.'), Char('.'), Char('.'), Char('.'), "click", "click", "group  "}},
      {"!!!!!", {Char('!'), Char('!'), Char('!'), Char('!'), "click", "group  "}},
      {"a.", {"group a", Char('.'), "pause 250", "group  "}},
      {"a.b", {"group a", Char('.'), "group b "}},
      {"x, y", {"group x", Char(','), "pause 150", "group  y "}},
      {"x,y", {"group x", Char(','), "group y "}},
      {"(a)", {Char('('), "pause 200", "group a", Char(')'), "pause 200", "group  "}},
      {"a;b:c", {"group a", Char(';'), "pause 200", "group b", Char(':'), "pause 200", "group c "}},
      {"http://a", {"group http", Char(':'), Char('/'), Char('/'), "group a "}},
      {"a\tb", {"group a", "group b "}},
      {"a+b", {"group a", Char('+'), "group b "}},
      {"", {"group  "}},
      {"   ", {"group     "}},
  };
  for (const auto& c : cases) {
    SpeechLog().clear();
    SpeakText(c.text);
    EXPECT_EQ(Log(), c.log) << '"' << c.text << '"';
  }
}

TEST_F(SpeechCore, AccentedLettersBelongToWordGroups) {
  // The text is in code page 1252, where these letters lie above 127; taking them for separators
  // would split the group.
  SpeakText(W("ação é"));
  EXPECT_EQ(Log(), Lines{"group " + W("ação é ")});
}

TEST_F(SpeechCore, PunctuationPausesSleepInFiftyMillisecondSteps) {
  struct Case {
    int ms;
    uint64_t slept;
  };
  // The length is rounded down to whole steps: 120 sleeps twice, 40 not at all, and a negative
  // length counts as none.
  const Case cases[] = {{40, 0}, {50, 50}, {120, 100}, {250, 250}, {0, 0}, {-100, 0}};
  for (const auto& c : cases) {
    // The clock runs on from row to row, so the difference is measured.
    const uint64_t before = plat::headless::Now();
    PunctuationPause(c.ms);
    EXPECT_EQ(plat::headless::Now() - before, c.slept) << c.ms;
  }
}

TEST_F(SpeechCore, AKeyCutsAPauseShortAndStaysQueued) {
  Script("wait 120\n\"k\"\n");
  PunctuationPause(1000);
  // The full pause would end at 1000; with a look at the keys between steps, the one typed at 120
  // ends it long before.
  EXPECT_LT(plat::headless::Now(), 200u);
  EXPECT_EQ(ReadKeyCode(), 'k');
}

// A leading underscore leads to "letras" and any other name to "palavras"; characters use their
// decimal code, so 'A' is "_65". The sample values show which file was played.
TEST_F(SpeechCore, CharacterAndWordWavesComeFromTheirDirectories) {
  WriteFile("letras/_65.wav", ToneWave(300, 65));
  WriteFile("letras/_cue.wav", ToneWave(300, 66));
  WriteFile("palavras/msg.wav", ToneWave(300, 67));
  SpeakChar('A');
  PlayWord("_cue");
  PlayWord("msg");
  SpeakChar('B');  // no such wave: silence
  PlayWord("none");
  ASSERT_EQ(plat::headless::Waves().size(), 3u);
  EXPECT_EQ(plat::headless::Waves()[0].bytes[0], 65);
  EXPECT_EQ(plat::headless::Waves()[1].bytes[0], 66);
  EXPECT_EQ(plat::headless::Waves()[2].bytes[0], 67);
  EXPECT_TRUE(WordExists("_cue"));
  EXPECT_TRUE(WordExists("msg"));
  // Each name is looked up in its own directory alone: "msg" is not in "letras", nor "cue" in
  // "palavras".
  EXPECT_FALSE(WordExists("_msg"));
  EXPECT_FALSE(WordExists("cue"));
  EXPECT_FALSE(WordExists(""));
}

TEST_F(SpeechCore, AKeyDuringALineStopsItWithinOnePumpAndStaysQueued) {
  // to_string gets the character's code, so the files are "_49.wav" to "_55.wav", each half a
  // second long.
  for (char c = '1'; c <= '7'; ++c) WriteFile(std::string("letras/_") + std::to_string(c) + ".wav", ToneWave(5512));
  // At 700 ms the second digit, which began at about 500, is still sounding.
  Script("wait 700\n\"x\"\n");
  SpeakWriteLn("1234567");
  // Two digits had begun (half a second each); the second was cut when the
  // key came, and nothing was spoken after it.
  EXPECT_EQ(Log(), (Lines{Char('1'), Char('2')}));
  const auto& waves = plat::headless::Waves();
  ASSERT_EQ(waves.size(), 2u);
  EXPECT_TRUE(waves[1].cut);
  EXPECT_NEAR(waves[1].end, 700.0, 15.0);
  EXPECT_LT(plat::headless::Now(), 720u);
  EXPECT_FALSE(SpeechBusy());
  ASSERT_TRUE(KeyAvailable());
  EXPECT_EQ(ReadKeyCode(), 'x');
  std::string row;
  // The silenced line is still written out in full, and the cursor moves on to the next row.
  for (int c = 1; c <= 7; ++c) row.push_back(static_cast<char>(ScreenCharAt(c, 1)));
  EXPECT_EQ(row, "1234567");
  EXPECT_EQ(CursorRow(), 2);
}

TEST_F(SpeechCore, SpeechBusyStopsTheSoundForAWaitingKeyWithoutTakingIt) {
  PlayWaveBuffer(ToneWave(11025));
  // With no key waiting, asking leaves the sound alone.
  EXPECT_TRUE(SpeechBusy());
  Script("wait 0\n\"q\"\n");
  while (!KeyAvailable()) plat::WaitMessage();
  // This call is what stops the sound: the one-second wave would otherwise still be playing.
  EXPECT_FALSE(SpeechBusy());
  EXPECT_FALSE(WaveDeviceOpen());
  EXPECT_TRUE(plat::headless::Waves()[0].cut);
  EXPECT_EQ(ReadKeyCode(), 'q');
}

TEST_F(SpeechCore, StopSpeechWakesAPendingWait) {
  PlayWaveBuffer(ToneWave(11025));
  StopSpeech();
  EXPECT_FALSE(WaveDeviceOpen());
  plat::Message m;
  // Other messages may be queued too, so the whole queue is searched for the wake message, which
  // lets a loop blocked in WaitMessage go on.
  bool woken = false;
  while (plat::PeekMessage(m)) woken = woken || m.id == plat::MsgSpeechWake;
  EXPECT_TRUE(woken);
}

TEST_F(SpeechCore, TheBeepThrowsAwayTypedKeysAndSoundsWhole) {
  Script("wait 0\n\"abc\"\n");
  // The keys have to be in the keyboard buffer before the beep; otherwise there would be nothing
  // for it to throw away.
  while (!plat::headless::ScriptDone()) {
    plat::WaitMessage();
    PumpMessages();
  }
  PlayBeep();
  EXPECT_FALSE(KeyAvailable());
  ASSERT_EQ(plat::headless::Waves().size(), 1u);
  const auto& b = plat::headless::Waves()[0].bytes;
  ASSERT_EQ(b.size(), 512u);
  EXPECT_FALSE(plat::headless::Waves()[0].cut);
  const uint8_t pattern[8] = {128, 112, 96, 80, 64, 80, 96, 112};
  // The wave repeats every eight samples between 64 and 128. The loop leaves out sample 511, where
  // the pattern would give 112 but the sound ends on 128, the middle level of 8-bit samples.
  for (int i = 0; i < 511; ++i) ASSERT_EQ(b[i], pattern[i % 8]) << i;
  EXPECT_EQ(b[511], 128);
}

TEST_F(SpeechCore, TheClickIsNeverCutAndLeavesTheOptionAsItWas) {
  // Both settings are tried, since code that just switched the option off afterwards would pass
  // with false alone.
  for (bool cut : {true, false}) {
    plat::headless::Reset();
    ConsoleStartup();
    wave::State.PeriodCutOn = cut;
    PlayClick();
    EXPECT_EQ(wave::State.PeriodCutOn, cut);
    ASSERT_EQ(plat::headless::Waves().size(), 1u);
    const auto& b = plat::headless::Waves()[0].bytes;
    ASSERT_EQ(b.size(), 256u);
    // The click lies in the first 64 samples and swings upwards from 128; the other 192 are
    // silence.
    for (int i = 0; i < 64; ++i) {
      ASSERT_GE(b[i], 128) << i;
      ASSERT_LE(b[i], 187) << i;
    }
    for (int i = 64; i < 256; ++i) ASSERT_EQ(b[i], 128) << i;
  }
  // The option is global and would otherwise carry over into later tests.
  wave::State.PeriodCutOn = false;
}

TEST_F(SpeechCore, ReadKeyAndSpeakSpeaksTheCodeItReturns) {
  Script("wait 10\n\"a\"\nwait 10\nF1\n");
  EXPECT_EQ(ReadKeyAndSpeak(), 'a');
  // F1 arrives as two codes, 0 and then 59. The 0 is spoken and returned, and 59 is left for the
  // next read.
  EXPECT_EQ(ReadKeyAndSpeak(), 0);
  EXPECT_EQ(ReadKeyCode(), 59);
  EXPECT_EQ(Log(), (Lines{Char('a'), Char(0)}));
}

TEST_F(SpeechCore, SpeakLettersStopsAtAWaitingKey) {
  WriteFile("letras/_97.wav", ToneWave(5512));
  // The key falls inside the first half-second letter, so the other three are never begun.
  Script("wait 300\n\"z\"\n");
  SpeakLetters("aaaa");
  EXPECT_EQ(Log(), Lines{Char('a')});
  EXPECT_EQ(ReadKeyCode(), 'z');
}

TEST_F(SpeechCore, UpperCaseText) {
  struct Case {
    const char* in;
    const char* out;  // UTF-8
  };
  const Case cases[] = {
      {"abc XYZ 123", "ABC XYZ 123"},
      {"ação", "AÇÃO"},
      {"éíóúâêô àü", "ÉÍÓÚÂÊÔ ÀÜ"},
      {"ÇÃ", "ÇÃ"},
  };
  for (const auto& c : cases) EXPECT_EQ(UpperCaseText(W(c.in)), W(c.out)) << c.in;
  // Capitals lie 0x20 below their small letters, and 0xFF follows that rule to 0xDF. 0xB5 is below
  // the accented small letters and stays as it is.
  EXPECT_EQ(UpperCaseText(std::string(1, '\xFF')), std::string(1, '\xDF'));
  EXPECT_EQ(UpperCaseText(std::string(1, '\xB5')), std::string(1, '\xB5'));
}

// A system voice that records what it is given.
struct FakeVoice {
  // The functions of the table capture nothing, so what they record has to be static; a test
  // clears what it is going to compare.
  static inline std::vector<std::string> spoken;
  static inline bool speaking = false;
  static inline int stops = 0;
  static inline std::vector<int> started;
  static TSystemVoice Table() {
    TSystemVoice v;
    v.start = [](int voice, int speed, int pitch, TVoiceType type) {
      started = {voice, speed, pitch, VoiceTypeNumber(type)};
      return true;
    };
    v.end = [] {};
    v.speak = [](const std::string& t) { spoken.push_back(t); };
    v.busy = [](int) { return speaking; };
    v.stop = [] { ++stops; speaking = false; };
    return v;
  }
};

TEST_F(SpeechCore, WithTheSystemVoiceTextsGoWholeAndAWaitingKeyDropsThem) {
  // The speech state keeps the address of the table, so it must outlive this test's body; a local
  // one would leave a dangling pointer.
  static const TSystemVoice table = FakeVoice::Table();
  FakeVoice::spoken.clear();
  speech_core::State.SystemVoice = &table;
  speech_core::State.SystemVoiceActive = true;
  SpeakText("Tecle enter, 12.");
  // The digits and the full stop arrive untouched: the cutting into numbers and groups belongs to
  // the built-in voice.
  EXPECT_EQ(FakeVoice::spoken, Lines{"Tecle enter, 12."});
  EXPECT_TRUE(speech_core::State.SystemVoicePending);
  EXPECT_EQ(Log(), Lines{"system Tecle enter, 12."});  // nothing through the built-in voice

  Script("wait 0\n\"k\"\n");
  while (!KeyAvailable()) plat::WaitMessage();
  SpeakText("dropped");
  // The count is still 1: the waiting key made SpeakText give up before the voice was called, and
  // the key itself was not taken.
  EXPECT_EQ(FakeVoice::spoken.size(), 1u);
  EXPECT_EQ(ReadKeyCode(), 'k');
}

}  // namespace
