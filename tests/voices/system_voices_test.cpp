// SPDX-License-Identifier: GPL-3.0-or-later
// The two system-voice adapters over their doubles on the virtual clock:
// which voice a number picks, what is handed over, how busy and stop
// behave, and every way a start can fail.
#include "console/keyboard.h"
#include "console/screen.h"
#include "console/window.h"
#include "platform/headless/headless.h"
#include "speech/speech_fixture.h"
#include "voices/sapi4.h"
#include "voices/sapi4_objects.h"
#include "voices/sapi5.h"
#include "voices/sapi5_objects.h"
#include "voices/voice_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <cmath>
#include <thread>
#include <string>
#include <vector>

namespace {

int Count(const std::vector<std::string>& log, const std::string& what) {
  return static_cast<int>(std::count(log.begin(), log.end(), what));
}

bool Has(const std::vector<std::string>& log, const std::string& prefix) {
  return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// Lets virtual time run, pumping, until the voice is quiet (or 10 s pass).
template <class Busy>
uint64_t RunUntilQuiet(Busy busy) {
  const uint64_t start = plat::TickCount();
  while (plat::TickCount() - start < 10000) {
    PumpMessages();
    if (!busy()) break;
    plat::WaitMessage();
  }
  return plat::TickCount() - start;
}

class Sapi4Test : public SpeechTest {
 protected:
  void SetUp() override {
    SpeechTest::SetUp();
    ClearScreen();  // the window, so wave playback has somewhere to report
    sapi4::fake::Install({"Voz A", "Voz B", "Voz C"});
  }
  void TearDown() override {
    Sapi4End();
    sapi4_adapter::Reset();
    sapi4::UseProvider(nullptr);
    SpeechTest::TearDown();
  }
  static std::vector<std::string>& Log4() { return sapi4::fake::Log(); }
};

TEST_F(Sapi4Test, VoiceNumberPicksTheNthModeAndThePastTheEndOneIsTheLast) {
  struct Case {
    int voice;
    int nexts;
    const char* selected;
  };
  const Case cases[] = {{0, 1, "Select 1"}, {1, 1, "Select 1"}, {2, 2, "Select 2"}, {9, 9, "Select 3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.voice);
    sapi4::fake::Install({"Voz A", "Voz B", "Voz C"});
    ASSERT_TRUE(Sapi4Start(c.voice, 0, 0));
    EXPECT_EQ(Count(Log4(), "Next"), c.nexts);
    EXPECT_EQ(Count(Log4(), c.selected), 1);
    Sapi4End();
  }
}

TEST_F(Sapi4Test, SpeedAndPitchAreSetOnlyWhenNotZero) {
  ASSERT_TRUE(Sapi4Start(1, 0, 0));
  EXPECT_FALSE(Has(Log4(), "SpeedSet"));
  EXPECT_FALSE(Has(Log4(), "PitchSet"));
  Sapi4End();
  sapi4::fake::Install({"Voz A"});
  ASSERT_TRUE(Sapi4Start(1, 7, 3));
  EXPECT_EQ(Count(Log4(), "SpeedSet 7"), 1);
  EXPECT_EQ(Count(Log4(), "PitchSet 3"), 1);
}

TEST_F(Sapi4Test, WhatIsHandedOver) {
  ASSERT_TRUE(Sapi4Start(1, 0, 0));
  struct Case {
    const char* text;
    const char* handed;  // nullptr: nothing
  };
  const Case cases[] = {{"7", "TextData 7."}, {"  7  ", "TextData 7."}, {"77", "TextData 77"},
                        {"   ", nullptr},     {"", nullptr},            {"  Bom dia  ", "TextData Bom dia"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Log4().clear();
    Sapi4Speak(c.text);
    if (c.handed) {
      EXPECT_EQ(Log4(), std::vector<std::string>{c.handed});
    } else {
      EXPECT_TRUE(Log4().empty());
    }
    RunUntilQuiet([] { return Sapi4Busy(0); });
  }
}

TEST_F(Sapi4Test, AKeyWaitingDropsTheText) {
  ASSERT_TRUE(Sapi4Start(1, 0, 0));
  Script("\"x\"\n");
  while (!KeyAvailable()) plat::WaitMessage();
  Log4().clear();
  Sapi4Speak("Bom dia");
  EXPECT_TRUE(Log4().empty());
  EXPECT_FALSE(Sapi4Busy(0));
}

TEST_F(Sapi4Test, BusyFollowsTheSinksUntilTheTextHasSounded) {
  ASSERT_TRUE(Sapi4Start(1, 0, 0));
  Sapi4Speak("abcde");  // 5 characters, 300 ms of tone
  PumpMessages();
  EXPECT_TRUE(Sapi4Busy(1));
  EXPECT_TRUE(Sapi4Busy(0));
  EXPECT_EQ(sapi4_adapter::State.SapiPendingTexts, 1);
  EXPECT_TRUE(sapi4_adapter::State.SapiAudioPlaying);
  const uint64_t took = RunUntilQuiet([] { return Sapi4Busy(0); });
  EXPECT_NEAR(static_cast<double>(took), 300, 40);
  EXPECT_EQ(sapi4_adapter::State.SapiPendingTexts, 0);
  EXPECT_FALSE(sapi4_adapter::State.SapiAudioPlaying);
  ASSERT_FALSE(plat::headless::Waves().empty());
  EXPECT_EQ(plat::headless::Waves().back().format.samplesPerSec, 22050u);
  EXPECT_EQ(plat::headless::Waves().back().format.bitsPerSample, 16);
}

TEST_F(Sapi4Test, StopResetsTheAudioAfterItsPausesAndClearsTheCounts) {
  ASSERT_TRUE(Sapi4Start(1, 0, 0));
  Sapi4Speak("a long text to be cut short");
  Sapi4Speak("and another after it");
  PumpMessages();
  ASSERT_TRUE(sapi4_adapter::State.SapiAudioPlaying);
  const uint64_t before = plat::TickCount();
  Log4().clear();
  Sapi4Stop();
  EXPECT_EQ(plat::TickCount() - before, 200u);  // 50 ms, the reset, 150 ms
  EXPECT_EQ(Log4(), std::vector<std::string>{"AudioReset"});
  EXPECT_FALSE(Sapi4Busy(0));
  ASSERT_FALSE(plat::headless::Waves().empty());
  EXPECT_TRUE(plat::headless::Waves().front().cut);
  // Nothing of the dropped texts comes back later.
  RunUntilQuiet([] { return false; });
  plat::Sleep(2000);
  PumpMessages();
  EXPECT_FALSE(Sapi4Busy(0));
  // Without sound playing, stop only clears the counts.
  Log4().clear();
  Sapi4Stop();
  EXPECT_TRUE(Log4().empty());
}

// The speech core as the tutor drives it: lines handed to the voice, a key
// while the first sounds. The core cuts the device at once; the second line
// must not follow once the key has been read.
bool CoreStart4(int v, int s, int p, TVoiceType) { return Sapi4Start(v, s, p); }
bool CoreBusy4(int mode) {
  PumpMessages();
  return Sapi4Busy(mode);
}
const TSystemVoice kCoreVoice4{CoreStart4, Sapi4End, Sapi4Speak, CoreBusy4, Sapi4Stop};

TEST_F(Sapi4Test, AKeySilencesEveryLineHandedOver) {
  ASSERT_TRUE(Sapi4Start(1, 0, 0));
  speech_core::State.SystemVoice = &kCoreVoice4;
  speech_core::State.SystemVoiceActive = true;
  Script("wait 100\n\"x\"\n");
  SpeakText("the first line, long enough to be cut");
  SpeakText("a second line");
  while (SpeechBusy()) plat::WaitMessage();
  ASSERT_TRUE(KeyAvailable());
  const size_t blocks = plat::headless::Waves().size();
  ASSERT_GE(blocks, 1u);
  EXPECT_TRUE(plat::headless::Waves().back().cut);
  EXPECT_EQ(ReadKeyCode(), 'x');
  plat::Sleep(3000);
  PumpMessages();
  EXPECT_EQ(plat::headless::Waves().size(), blocks);
  EXPECT_FALSE(Sapi4Busy(0));
  speech_core::State.SystemVoiceActive = false;
}

TEST_F(Sapi4Test, EveryFailedStepFailsTheStartAndLeavesNothingToSpeakWith) {
  struct Case {
    const char* name;
    void (*arrange)(sapi4::fake::Failures&);
    int voice;
  };
  const Case cases[] = {
      {"audio destination", [](sapi4::fake::Failures& f) { f.audioDest = true; }, 1},
      {"enumerator", [](sapi4::fake::Failures& f) { f.enumerator = true; }, 1},
      {"second Next", [](sapi4::fake::Failures& f) { f.nextFailsAt = 2; }, 3},
      {"select", [](sapi4::fake::Failures& f) { f.select = true; }, 1},
      {"register", [](sapi4::fake::Failures& f) { f.registerSink = true; }, 1},
      {"attributes", [](sapi4::fake::Failures& f) { f.attributes = true; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sapi4::fake::Install({"Voz A", "Voz B", "Voz C"});
    c.arrange(sapi4::fake::Fail());
    EXPECT_FALSE(Sapi4Start(c.voice, 5, 5));
    Log4().clear();
    Sapi4Speak("Bom dia");
    EXPECT_TRUE(Log4().empty());
  }
}

TEST_F(Sapi4Test, NoVoiceInstalledFailsTheStart) {
  sapi4::fake::Install({});
  EXPECT_FALSE(Sapi4Start(1, 0, 0));
}

TEST_F(Sapi4Test, EndUnregistersTheSinkWithoutWaiting) {
  ASSERT_TRUE(Sapi4Start(1, 0, 0));
  Sapi4Speak("Bom dia");
  PumpMessages();
  const uint64_t before = plat::TickCount();
  Sapi4End();
  EXPECT_EQ(plat::TickCount(), before);
  EXPECT_EQ(Count(Log4(), "UnRegister 1"), 1);
}

class Sapi5Test : public SpeechTest {
 protected:
  void SetUp() override {
    SpeechTest::SetUp();
    ClearScreen();
    sapi5::fake::Install({"Ana", "Raquel (pt-BR)", "Bruno"});
  }
  void TearDown() override {
    Sapi5End();
    sapi5::UseProvider(nullptr);
    SpeechTest::TearDown();
  }
  static std::vector<std::string>& Log5() { return sapi5::fake::Log(); }
};

TEST_F(Sapi5Test, VoiceNumberOrTheRaquelVoiceOrTheFirst) {
  struct Case {
    std::vector<std::string> voices;
    int n;
    const char* chosen;
  };
  const Case cases[] = {
      {{"Ana", "Raquel (pt-BR)", "Bruno"}, 3, "Voice Bruno"},
      {{"Ana", "Raquel (pt-BR)", "Bruno"}, 1, "Voice Ana"},
      {{"Ana", "Raquel (pt-BR)", "Bruno"}, 4, "Voice Raquel (pt-BR)"},
      {{"Ana", "Raquel (pt-BR)", "Bruno"}, 0, "Voice Raquel (pt-BR)"},
      {{"Ana", "Raquel (pt-BR)", "Bruno"}, -2, "Voice Raquel (pt-BR)"},
      {{"Ana", "raquel", "Bruno"}, 9, "Voice Ana"},  // the letters and case must match
      {{"Ana", "Bruno"}, 0, "Voice Ana"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    sapi5::fake::Install(c.voices);
    ASSERT_TRUE(Sapi5Start(c.n, 0));
    EXPECT_EQ(Count(Log5(), c.chosen), 1) << ::testing::PrintToString(Log5());
    EXPECT_EQ(Count(Log5(), "EventInterests 33790"), 1);
    Sapi5End();
  }
}

// --list-voices numbers each service's voices as VOZ picks them: the voice
// listed as N is the one a start with N speaks with.
TEST_F(Sapi5Test, TheListedNumberIsTheVoiceThatVozPicks) {
  sapi4::fake::Install({"Voz A", "Voz B", "Voz C"});
  ::testing::internal::CaptureStdout();
  PrintSystemVoices();
  const std::string out = ::testing::internal::GetCapturedStdout();
  const size_t five = out.find("TIPOSAPI=5");
  ASSERT_NE(five, std::string::npos) << out;
  struct Listed {
    bool four;
    int n;
    std::string name;
  };
  std::vector<Listed> listed;
  std::istringstream lines(out);
  std::string line;
  size_t at = 0;
  while (std::getline(lines, line)) {
    int n = 0;
    char name[64] = {};
    if (std::sscanf(line.c_str(), " %d  %63[^\n]", &n, name) == 2) listed.push_back({at < five, n, name});
    at += line.size() + 1;
  }
  ASSERT_EQ(listed.size(), 6u) << out;
  EXPECT_EQ(listed.front().n, 1) << out;
  for (const Listed& l : listed) {
    SCOPED_TRACE(l.name);
    if (l.four) {
      sapi4::fake::Log().clear();
      ASSERT_TRUE(Sapi4Start(l.n, 0, 0));
      EXPECT_EQ(Count(sapi4::fake::Log(), "Select " + std::to_string(l.n)), 1);
      EXPECT_EQ(l.name.rfind(std::string("Voz ") + static_cast<char>('A' + l.n - 1), 0), 0u);
      Sapi4End();
    } else {
      Log5().clear();
      ASSERT_TRUE(Sapi5Start(l.n, 0));
      EXPECT_EQ(Count(Log5(), "Voice " + l.name), 1) << ::testing::PrintToString(Log5());
      Sapi5End();
    }
  }
  sapi4_adapter::Reset();
  sapi4::UseProvider(nullptr);
}

TEST_F(Sapi5Test, NoVoiceOrNoServiceFailsTheStart) {
  sapi5::fake::Install({});
  EXPECT_FALSE(Sapi5Start(1, 0));
  sapi5::fake::Install({"Ana"}, false);
  EXPECT_FALSE(Sapi5Start(1, 0));
  Sapi5Speak("Bom dia");  // nothing to speak with: no call, no crash
  EXPECT_EQ(Log5(), std::vector<std::string>{"create"});
}

TEST_F(Sapi5Test, RateIsSetAndARefusedRateIsIgnored) {
  ASSERT_TRUE(Sapi5Start(1, 5));
  EXPECT_EQ(Count(Log5(), "Rate 5"), 1);
  Sapi5End();
  ASSERT_TRUE(Sapi5Start(1, 40));
  EXPECT_EQ(Count(Log5(), "Rate 40"), 1);
}

TEST_F(Sapi5Test, TextsAreSpokenAsynchronouslyAndAnEmptyOneAsABlank) {
  ASSERT_TRUE(Sapi5Start(1, 0));
  Log5().clear();
  Sapi5Speak("");
  Sapi5Speak("Bom dia");
  EXPECT_EQ(Log5(), (std::vector<std::string>{"Speak \" \" 17", "Speak \"Bom dia\" 17"}));
}

// Busy never waits: the voice's end posts the wake-up that ends the
// caller's wait, and a key ends it as soon as it comes.
TEST_F(Sapi5Test, BusyAnswersAtOnceAndTheVoicesEndPostsTheWakeUp) {
  ASSERT_TRUE(Sapi5Start(1, 0));
  Sapi5Speak("abcde");  // 300 ms
  plat::Message drained;
  while (plat::PeekMessage(drained)) {
  }
  const uint64_t before = plat::TickCount();
  EXPECT_TRUE(Sapi5Busy());
  EXPECT_EQ(plat::TickCount() - before, 0u);
  auto woken = [] {
    plat::Message m;
    bool woke = false;
    while (plat::PeekMessage(m))
      if (m.id == plat::MsgVoiceWake && m.window == window::State.ConsoleWindow && m.wParam == 0 && m.lParam == 0) woke = true;
    return woke;
  };
  EXPECT_FALSE(woken()) << "posted while the voice still speaks";
  const uint64_t took = RunUntilQuiet([] { return Sapi5Busy(); });
  EXPECT_NEAR(static_cast<double>(took), 300, 30);
  EXPECT_FALSE(Sapi5Busy());

  Sapi5Speak("abcdefghij");  // 600 ms
  Script("wait 100\n\"x\"\n");
  const uint64_t start = plat::TickCount();
  while (Sapi5Busy() && !KeyAvailable()) plat::WaitMessage();
  EXPECT_TRUE(KeyAvailable());
  EXPECT_EQ(plat::TickCount() - start, 100u) << "the key ends the wait when it comes";
}

TEST_F(Sapi5Test, StopPurgesWithABlankThenPauses) {
  ASSERT_TRUE(Sapi5Start(1, 0));
  Sapi5Speak("a long text to be cut short");
  PumpMessages();
  Log5().clear();
  const uint64_t before = plat::TickCount();
  Sapi5Stop();
  EXPECT_EQ(plat::TickCount() - before, 50u);
  EXPECT_EQ(Log5(), std::vector<std::string>{"Speak \" \" 2"});
  EXPECT_FALSE(Sapi5Busy());
}

TEST_F(Sapi5Test, EndWaitsForTheVoiceToFinish) {
  ASSERT_TRUE(Sapi5Start(1, 0));
  Sapi5Speak("abcdefghij");  // 600 ms
  PumpMessages();
  const uint64_t before = plat::TickCount();
  Sapi5End();
  EXPECT_GE(plat::TickCount() - before, 600u);
  EXPECT_FALSE(Sapi5Busy());
}

}  // namespace

namespace {

// The real services. espeak-ng is always installed with the build; the
// desktop's speech service is tested only where the test set-up started one
// (TECLORA_SPEECHD_TEST=1, see speechd_real.sh).
class RealVoices : public SpeechTest {
 protected:
  void SetUp() override {
    SpeechTest::SetUp();
    ClearScreen();
    sapi4::UseProvider(nullptr);
    sapi5::UseProvider(nullptr);
  }
  void TearDown() override {
    Sapi4End();
    Sapi5End();
    sapi4_adapter::Reset();
    SpeechTest::TearDown();
  }
  // The service works on its own thread in real time; the sound it hands
  // back then plays on the virtual clock.
  template <class Cond>
  static bool WaitReal(Cond cond, int ms) {
    for (int i = 0; i < ms / 5 && !cond(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      PumpMessages();
    }
    return cond();
  }
};

TEST_F(RealVoices, EspeakVoiceSpeaksThroughOurWaveOut) {
  ASSERT_TRUE(Sapi4Start(1, 0, 0));
  Sapi4Speak("Bom dia, tudo bem?");
  ASSERT_TRUE(WaitReal([] { return sapi4_adapter::State.SapiAudioPlaying; }, 5000));
  RunUntilQuiet([] { return Sapi4Busy(0); });
  EXPECT_FALSE(Sapi4Busy(0));
  double seconds = 0, energy = 0;
  size_t n = 0;
  for (const auto& w : plat::headless::Waves()) {
    ASSERT_EQ(w.format.bitsPerSample, 16);
    seconds += static_cast<double>(w.bytes.size()) / 2 / w.format.samplesPerSec;
    for (size_t i = 0; i + 1 < w.bytes.size(); i += 2) {
      const int16_t s = static_cast<int16_t>(w.bytes[i] | (w.bytes[i + 1] << 8));
      energy += static_cast<double>(s) * s;
      ++n;
    }
  }
  EXPECT_GT(seconds, 0.6);
  EXPECT_LT(seconds, 4.0);
  ASSERT_GT(n, 0u);
  EXPECT_GT(std::sqrt(energy / static_cast<double>(n)), 300.0);  // speech, not silence
}

TEST_F(RealVoices, EspeakVoiceFallsSilentOnStop) {
  ASSERT_TRUE(Sapi4Start(1, 0, 0));
  Sapi4Speak("Esta frase é longa o bastante para ser cortada no meio pelo usuário.");
  ASSERT_TRUE(WaitReal([] { return sapi4_adapter::State.SapiAudioPlaying; }, 5000));
  plat::Sleep(300);
  PumpMessages();
  Sapi4Stop();
  EXPECT_FALSE(Sapi4Busy(0));
  ASSERT_FALSE(plat::headless::Waves().empty());
  // Waiting in real time for the service lets the virtual clock run on, so
  // which block the stop cut depends on the machine: one of them is cut.
  const auto& waves = plat::headless::Waves();
  EXPECT_TRUE(std::any_of(waves.begin(), waves.end(), [](const auto& w) { return w.cut; }))
      << plat::headless::EventsText();
}

TEST_F(RealVoices, SpeechDispatcherSpeaksAndStops) {
  const char* on = std::getenv("TECLORA_SPEECHD_TEST");
  if (!on || std::string(on) != "1") GTEST_SKIP() << "no speech service started for this run";
  ASSERT_TRUE(Sapi5Start(1, 0));
  Sapi5Speak("Bom dia.");
  // Speaking reset the completion event; only the service's end event,
  // from its own thread, sets it again. (Into the null driver the speech
  // may end before a first busy test could see it.)
  EXPECT_TRUE(WaitReal([] { return !Sapi5Busy(); }, 10000));
  Sapi5Speak("Uma frase mais longa que vai ser interrompida antes do fim, com certeza.");
  Sapi5Stop();
  EXPECT_TRUE(WaitReal([] { return !Sapi5Busy(); }, 2000));
}

}  // namespace
