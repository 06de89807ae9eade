// SPDX-License-Identifier: GPL-3.0-or-later
// The dispatch: which voice each type starts, the idle wait after a start,
// pumping before every busy query, forwarding, and the engine behind the
// speech core when the settings choose it.
#include "voices/voices_fixture.h"

#include "console/keyboard.h"
#include "console/window.h"
#include "voices/sapi4_objects.h"
#include "voices/sapi5_objects.h"

#include <algorithm>

namespace {

using Lines = std::vector<std::string>;

// Voices that write down what they are asked.
struct Calls {
  // One log for the three voices keeps their calls in the order they came. The members are static
  // so that the lambdas below can reach them without capturing anything.
  static inline Lines log;
  // What the next starts report; false plays a voice that cannot start.
  static inline bool startResult = true;
  static inline int busyAnswers = 0;  // busy answers true this many times
  // How many keys the console's queue held at each busy query. A key counted here was pumped in
  // before the voice was asked.
  static inline std::vector<int> keysQueuedAtBusy;
};

// Builds a voice whose hooks write their name and arguments to the log. Each type gets its own
// instance of the template and with it its own static name, which the lambdas can use without a
// capture.
template <int Type>
TSynthVoice RecordingVoice() {
  static const std::string name = Type == 3 ? "engine" : Type == 5 ? "sapi5" : "sapi4";
  TSynthVoice v;
  v.start = [](int voice, int speed, int pitch) {
    Calls::log.push_back(name + " start " + std::to_string(voice) + " " + std::to_string(speed) + " " +
                         std::to_string(pitch));
    return Calls::startResult;
  };
  v.speak = [](const std::string& t) { Calls::log.push_back(name + " speak " + t); };
  v.busy = [](int mode) {
    Calls::log.push_back(name + " busy " + std::to_string(mode));
    Calls::keysQueuedAtBusy.push_back(QueuedKeyCount());
    // Counts down with each query: 3 gives true three times and then false, and it stays false as
    // the count goes below zero.
    return Calls::busyAnswers-- > 0;
  };
  v.stop = [] { Calls::log.push_back(name + " stop"); };
  v.end = [] { Calls::log.push_back(name + " end"); };
  return v;
}

// Puts recording voices in the place of the real three after the base has set up, and clears what
// the test before left in the static members of Calls.
class Dispatch : public VoicesTest {
 protected:
  void SetUp() override {
    VoicesTest::SetUp();
    dispatch::State.EngineVoice = RecordingVoice<3>();
    dispatch::State.Sapi5Voice = RecordingVoice<5>();
    dispatch::State.Sapi4Voice = RecordingVoice<4>();
    Calls::log.clear();
    Calls::startResult = true;
    Calls::busyAnswers = 0;
    Calls::keysQueuedAtBusy.clear();
    EnsureConsoleWindow();
  }
};

TEST_F(Dispatch, TheTypeChoosesTheVoice) {
  struct Case {
    int type;
    const char* start;
  };
  // 3 and 5 have voices of their own; the other numbers here, even -1 and 7, end at the SAPI 4
  // voice.
  const Case cases[] = {{3, "engine start 2 7 5"}, {5, "sapi5 start 2 7 5"}, {4, "sapi4 start 2 7 5"},
                        {0, "sapi4 start 2 7 5"},  {1, "sapi4 start 2 7 5"}, {7, "sapi4 start 2 7 5"},
                        {-1, "sapi4 start 2 7 5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    Calls::log.clear();
    ASSERT_TRUE(SynthStart(2, 7, 5, VoiceTypeOf(c.type)));
    EXPECT_EQ(dispatch::State.SynthType, VoiceTypeOf(c.type));
    const std::string voice = std::string(c.start).substr(0, 5);
    SynthSpeak("ola");
    EXPECT_FALSE(SynthBusy(0));
    SynthStop();
    SynthEnd();
    // The name is the first word of the start line, so the expected lines below fit whichever
    // voice was started.
    const std::string name = Calls::log[0].substr(0, Calls::log[0].find(' '));
    // "busy 1" is the query of the idle wait inside SynthStart, and "busy 0" is the test's own
    // call.
    EXPECT_EQ(Calls::log, (Lines{c.start, name + " busy 1", name + " speak ola", name + " busy 0",
                                 name + " stop", name + " end"}));
    EXPECT_EQ(dispatch::State.SynthType, VoiceTypeOf(c.type));  // the end keeps it
  }
}

TEST_F(Dispatch, AFailedStartReturnsAtOnceWithoutTheIdleWait) {
  Calls::startResult = false;
  // If a failed start did wait, these busy answers would show in the log and on the virtual clock.
  Calls::busyAnswers = 5;
  const uint64_t t0 = plat::headless::Now();
  EXPECT_FALSE(SynthStart(1, 0, 0, TVoiceType::Sapi5));
  EXPECT_EQ(Calls::log, Lines{"sapi5 start 1 0 0"});
  EXPECT_EQ(plat::headless::Now(), t0);
}

TEST_F(Dispatch, AStartReturnsOnceTheVoiceIsIdle) {
  Calls::busyAnswers = 3;
  const uint64_t t0 = plat::headless::Now();
  EXPECT_TRUE(SynthStart(1, 0, 0, TVoiceType::Sapi4));
  // Three busy answers and the idle one make four queries.
  EXPECT_EQ(Calls::log, (Lines{"sapi4 start 1 0 0", "sapi4 busy 1", "sapi4 busy 1", "sapi4 busy 1",
                               "sapi4 busy 1"}));
  // 150 ms of virtual time for three busy answers is 50 ms each; the idle answer ends the wait
  // without another pause.
  EXPECT_EQ(plat::headless::Now() - t0, 150u);
}

TEST_F(Dispatch, BusyPumpsFirstAndOnlyTheEngineStopsOnAKey) {
  for (TVoiceType type : {TVoiceType::Sapi4, TVoiceType::Sapi5}) {
    SCOPED_TRACE(VoiceTypeNumber(type));
    ASSERT_TRUE(SynthStart(1, 0, 0, type));
    // SynthStart has already asked once while it waited, and that query must not be counted below.
    Calls::keysQueuedAtBusy.clear();
    Calls::busyAnswers = 1;
    Script("\"k\"\n");
    // The key reaches the platform's queue; only a pump hands it on.
    plat::WaitMessage();
    // The key has not been handed on yet, so if one is counted in the next query, SynthBusy itself
    // pumped it in.
    ASSERT_EQ(QueuedKeyCount(), 0);
    EXPECT_TRUE(SynthBusy(0));
    // One query, made with the key already in the queue.
    EXPECT_EQ(Calls::keysQueuedAtBusy, std::vector<int>{1});
    EXPECT_TRUE(KeyAvailable());
    const std::string stop = type == TVoiceType::Sapi5 ? "sapi5 stop" : "sapi4 stop";
    // A waiting key neither stops these voices nor makes them report idle; the caller has to
    // decide.
    EXPECT_EQ(std::count(Calls::log.begin(), Calls::log.end(), stop), 0);
    // Takes the key out, so that the second type starts with an empty queue.
    EXPECT_EQ(ReadKeyCode(), 'k');
  }
}

// The engine itself behind the dispatch, with the stand-in library.
class EngineDispatch : public VoicesTest {};

// The opposite of the SAPI voices: once a key waits, the engine's busy query itself ends the sound
// and answers false. The key is left for the reader.
TEST_F(EngineDispatch, AKeyMakesTheEnginesBusyFalseAndSilencesIt) {
  Settings(3);
  ASSERT_TRUE(SynthStart(0, 0, 0, TVoiceType::Engine));
  // Long enough that the engine is still sounding when the key comes at 200 ms; otherwise busy
  // would be false for the wrong reason.
  SynthSpeak(W("Uma frase bem comprida para que o som dure alguns segundos inteiros."));
  EXPECT_TRUE(SynthBusy(0));
  Script("wait 200\n\"k\"\n");
  while (!KeyAvailable()) plat::WaitMessage();
  EXPECT_FALSE(SynthBusy(0));
  EXPECT_EQ(WaveBlocksQueued(), 0);
  // The last wave was cut off and did not play to its end.
  EXPECT_TRUE(plat::headless::Waves().back().cut);
  EXPECT_EQ(ReadKeyCode(), 'k');
  SynthEnd();
}

TEST_F(EngineDispatch, WithTheEngineChosenTheWholeTextGoesToIt) {
  Settings(3, "VELOCIDADE=0\nTOM=0\n");
  SpeechStart(0, "");
  // The rest of the test means nothing if the built-in voice took over, so it stops here.
  ASSERT_TRUE(speech_core::State.SystemVoiceActive);
  EXPECT_EQ(speech_core::State.SystemVoiceType, TVoiceType::Engine);
  EXPECT_DOUBLE_EQ(engine::State.DurationFactor, 0.8);
  SpeakText(W("Tecle enter após a digitação, 12."));
  while (SpeechBusy()) plat::WaitMessage();
  // Nothing went to the built-in voice, and all that sounded is the engine's.
  EXPECT_EQ(Log(), Lines{"system " + W("Tecle enter após a digitação, 12.")});
  // Without this the loop below would pass on an empty list.
  ASSERT_FALSE(plat::headless::Waves().empty());
  for (const auto& w : plat::headless::Waves()) {
    EXPECT_EQ(w.format.samplesPerSec, 16000u);
    EXPECT_EQ(w.format.bitsPerSample, 16);
  }
  SpeechEnd();
  EXPECT_FALSE(speech_core::State.SystemVoiceActive);
  // Ending the speech also lets go of the synthesis library.
  EXPECT_FALSE(MbrolaBound());
}

class EngineIntonation : public VoicesTest, public testing::WithParamInterface<bool> {};

TEST_P(EngineIntonation, QuestionsRiseAndStatementsFall) {
  // The real library may not be built on this machine; the test is then skipped and does not fail.
  if (GetParam() && !RealLibraryBuilt()) GTEST_SKIP() << "our synthesis library and its voice are not built";
  Settings(3, "", GetParam());
  SpeechStart(0, "");
  ASSERT_TRUE(speech_core::State.SystemVoiceActive);
  struct Case {
    const char* text;
    bool rises;
  };
  const Case cases[] = {{"Como vai você?", true},      {"Vamos à praia?", true},
                        {"Onde fica a estação?", true}, {"Eu estou bem.", false},
                        {"Obrigado pela ajuda.", false}, {"A água está fria.", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Waves pile up over the whole test, so this marks where the sentence's own begin.
    const size_t from = plat::headless::Waves().size();
    SpeakText(W(c.text));
    while (SpeechBusy()) plat::WaitMessage();
    const std::vector<double> f0 = PitchTrack(EngineSamples(from));
    ASSERT_GT(f0.size(), 20u);
    // The last tenth of a second of voice against the fifth before it:
    // 10 % above it or below it.
    const double before = Median(std::vector<double>(f0.end() - 30, f0.end() - 10));
    const std::vector<double> last(f0.end() - 10, f0.end());
    // A rise is judged by the highest of the last values and a fall by the lowest. With 200 Hz
    // before, a question must go above 220 Hz and a statement below 180 Hz.
    const double end = c.rises ? *std::max_element(last.begin(), last.end())
                               : *std::min_element(last.begin(), last.end());
    if (c.rises) EXPECT_GT(end, before * 1.1) << end << " Hz at the end, " << before << " Hz before";
    else EXPECT_LT(end, before * 0.9) << end << " Hz at the end, " << before << " Hz before";
  }
  SpeechEnd();
}

// Runs the test once with each library, under the names "fake" and "real".
INSTANTIATE_TEST_SUITE_P(Library, EngineIntonation, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "real" : "fake"; });

TEST_F(EngineDispatch, ServicesSpeakOrBuiltInDoes) {
  struct Case {
    int type;
    bool installed;
  };
  const Case cases[] = {{4, true}, {0, true}, {5, true}, {4, false}, {5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.installed ? " installed" : " none"));
    // An empty list stands for a service without voices, which makes the start fail.
    sapi4::fake::Install(c.installed ? std::vector<std::string>{"Voz A"} : std::vector<std::string>{});
    sapi5::fake::Install(c.installed ? std::vector<std::string>{"Ana"} : std::vector<std::string>{});
    Settings(c.type);
    SpeechStart(0, "");
    EXPECT_EQ(speech_core::State.SystemVoiceActive, c.installed);
    // The type stays as it was chosen even when its voice could not start; SystemVoiceActive alone
    // tells whether it is in use.
    EXPECT_EQ(speech_core::State.SystemVoiceType, VoiceTypeOf(c.type));
    SpeakText("casa");
    if (c.installed) {
      EXPECT_EQ(Log(), Lines{"system casa"});  // nothing through the built-in voice
      // The line must also have reached the chosen service's double, not just the speech log.
      const auto& handed = c.type == 5 ? sapi5::fake::Log() : sapi4::fake::Log();
      EXPECT_NE(std::find(handed.begin(), handed.end(), c.type == 5 ? "Speak \"casa\" 17" : "TextData casa"),
                handed.end());
    } else {
      // The failure is said by the built-in voice, which then speaks.
      ASSERT_FALSE(Log().empty());
      EXPECT_EQ(Log().front(), "voice failed");
      // The last entry is the word itself, spoken by the built-in voice after the report.
      EXPECT_EQ(Log().back(), "group casa ");
    }
    SpeechLog().clear();
    SpeechEnd();
    // Clears the failure along with the log, so that one case does not affect the next.
    ForgetVoiceFailure();
  }
  // Takes the doubles away before the last part, which is about the engine.
  sapi4::UseProvider(nullptr);
  sapi5::UseProvider(nullptr);
  // A library that cannot be found: the engine fails to start too.
  WriteSettings("");
  Settings(3);
  // Set before SpeechStart, so that the engine is started with a library that is not there.
  mbrola_binding::State.MbrolaLibraryName = Path("nowhere.so");
  SpeechStart(0, "");
  EXPECT_FALSE(speech_core::State.SystemVoiceActive);
  SpeechEnd();
}

// A service that fails part way through: the built-in voice says once which
// voice stopped, then the line that was lost, and speaks every line after.
TEST_F(EngineDispatch, ServiceFailsMidCourse) {
  // Both doubles are set to fail at the second text, but the type decides which of them is used.
  for (const int type : {4, 5}) {
    SCOPED_TRACE(type);
    sapi4::fake::Install({"Voz A"});
    sapi5::fake::Install({"Ana"});
    sapi4::fake::Fail().synthesisFailsAt = 2;  // the second text is never made
    sapi5::fake::DiesAt(2);                    // the service is gone at the second
    Settings(type);
    SpeechStart(0, "");
    // The start itself must succeed, so that the failure comes in the middle of speaking.
    ASSERT_TRUE(speech_core::State.SystemVoiceActive);
    ::testing::internal::CaptureStderr();
    // "casa" is spoken by the service, "bola" is lost when it fails, and "dado" comes after the
    // change of voice.
    for (const char* line : {"casa", "bola", "dado"}) {
      SpeakText(line);
      while (SpeechBusy()) plat::WaitMessage();
    }
    // The capture ends before the checks, so that their own output is not swallowed.
    const std::string err = ::testing::internal::GetCapturedStderr();
    const Lines log = Log();
    EXPECT_FALSE(speech_core::State.SystemVoiceActive);
    EXPECT_EQ(std::count(log.begin(), log.end(), "voice failed"), 1);
    const auto failed = std::find(log.begin(), log.end(), "voice failed");
    ASSERT_NE(failed, log.end());
    // Searching only up to the report shows that the first line went to the service while it still
    // worked.
    EXPECT_EQ(std::count(log.begin(), failed, "system casa"), 1);
    // After the report: the lost line, then the next, both built in.
    EXPECT_NE(std::find(failed, log.end(), "group bola "), log.end());
    EXPECT_NE(std::find(failed, log.end(), "group dado "), log.end());
    // No line may be offered to the service again once it has failed.
    EXPECT_EQ(std::count_if(failed, log.end(), [](const std::string& l) { return l.rfind("system", 0) == 0; }), 0);
    EXPECT_NE(err.find(type == 5 ? "parou de falar: the double's service is gone" : "parou de falar: the double's synthesis failed"),
              std::string::npos)
        << err;
    SpeechLog().clear();
    SpeechEnd();
    ForgetVoiceFailure();
  }
  sapi4::UseProvider(nullptr);
  sapi5::UseProvider(nullptr);
}

}  // namespace
