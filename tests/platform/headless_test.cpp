// SPDX-License-Identifier: GPL-3.0-or-later
// The headless backend's clock, sound device, tone player, recorded audio,
// screen grid and the ways a run ends.
#include "platform/wave_image.h"
#include "headless_fixture.h"

#include "platform/cp1252.h"
#include "platform/headless/mixdown.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include <unistd.h>

namespace {

using namespace plat;

// A tone buffer built the way the console builds it: cycle n starts at
// 44 + n * 11025 / f, low half (96) first, then high (160).
std::vector<uint8_t> ToneImage(unsigned f) {
  // The buffer has 46 bytes beyond one second of samples. A cycle starts no later than index 11025
  // - p and writes p + 1 bytes, so the last byte touched is at most 11025, inside the 11071. Bytes
  // not written stay at 128, the silent middle of 8-bit sound.
  std::vector<uint8_t> b(11071, 128);
  // Both divisions drop their fractions: for 1000 Hz, p is 11 and h is 5. f must not be 0.
  const unsigned p = 11025 / f, h = p / 2;
  size_t s = 0;
  for (unsigned n = 0;; ++n) {
    // The start is computed afresh from n, not by adding p, so the dropped fraction does not pile
    // up. At 1000 Hz cycle 100 starts at 44 + 1102, where adding 11 each time would give 44 +
    // 1100.
    s = 44 + n * 11025 / f;
    if (s > 11025 - p) break;
    for (unsigned i = 0; i < h; ++i) b[s + i] = 96;
    // The high half runs through i == p, one sample past the truncated period. It fills the gap
    // when the next cycle starts p + 1 samples on; otherwise the next cycle's low half overwrites
    // it.
    for (unsigned i = h; i <= p; ++i) b[s + i] = 160;
  }
  // s is now the start of the cycle that did not fit, so s - 1 is the last sample kept. It is put
  // back to the middle level, and s - 44 is the number of samples.
  b[s - 1] = 128;
  const uint32_t data = static_cast<uint32_t>(s - 44);
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  std::memcpy(&b[0], "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 + data - 8 is data + 36.
  put32(4, data + 36);
  std::memcpy(&b[8], "WAVEfmt ", 8);
  put32(16, 16);
  // PCM, one channel. With 8-bit mono a sample is one byte, so the byte rate equals the sample
  // rate and the block alignment below is 1.
  b[20] = 1; b[21] = 0; b[22] = 1; b[23] = 0;
  put32(24, 11025);
  put32(28, 11025);
  b[32] = 1; b[33] = 0; b[34] = 8; b[35] = 0;
  std::memcpy(&b[36], "data", 4);
  put32(40, data);
  // Cuts the buffer to the header and the counted samples, which also drops the extra sample the
  // last cycle wrote at index s.
  b.resize(44 + data);
  return b;
}

// Returns void because ASSERT_TRUE leaves the function with a plain return. A failure here ends
// this helper, not the test that called it.
void StartTone(const std::vector<uint8_t>& image) {
  ASSERT_TRUE(PlaySoundLoop(image.data(), image.size()));
}

// Takes whatever is queued; returns how many messages of this id it saw.
int Drain(uint32_t id = MsgKeyDown) {
  // Messages with other ids are taken and lost as well, so a plain Drain() also throws away
  // wave-done messages. Tests that need those pass MsgWaveDone or read the queue themselves.
  int n = 0;
  Message m;
  while (PeekMessage(m))
    if (m.id == id) ++n;
  return n;
}

// 8-bit mono blocks at 11025 Hz: a sine of the given frequency.
struct Block {
  // The header points into data, and the device is given the header's address, so neither may move
  // or be resized while the block is queued. Holding the Block through a unique_ptr keeps both in
  // place when the pointer itself is moved.
  std::vector<uint8_t> data;
  WaveHeader header;
};

std::unique_ptr<Block> SineBlock(size_t samples, double hz) {
  // The samples swing 100 around 128, from 28 to 228, so the cast to a byte cannot wrap.
  auto b = std::make_unique<Block>();
  b->data.resize(samples);
  for (size_t i = 0; i < samples; ++i)
    b->data[i] = static_cast<uint8_t>(128 + 100 * std::sin(2 * M_PI * hz * i / 11025.0));
  b->header.data = b->data.data();
  b->header.bufferLength = static_cast<uint32_t>(samples);
  return b;
}

WaveOut OpenDevice() {
  WaveOut dev = 0;
  // EXPECT rather than ASSERT, because a function that returns a value cannot use ASSERT. After a
  // failed open the caller goes on with whatever handle is in dev.
  WaveFormat f;  // 11025 Hz, 8 bit, mono
  EXPECT_EQ(WaveOutOpen(dev, f, NoWindow), WaveOk);
  return dev;
}

void Write(WaveOut dev, Block& b) {
  // The header must be prepared before it is written. The block has to outlive its playing, or be
  // forgotten by a Reset, since the device refers back to the header when it ends.
  ASSERT_EQ(WaveOutPrepareHeader(dev, &b.header), WaveOk);
  ASSERT_EQ(WaveOutWrite(dev, &b.header), WaveOk);
}

using Clock = HeadlessTest;

TEST_F(Clock, SleepAdvancesTheVirtualClockAtOnce) {
  EXPECT_EQ(TickCount(), 0u);
  Sleep(250);
  Sleep(0);
  EXPECT_EQ(TickCount(), 250u);
  EXPECT_EQ(headless::Now(), 250u);
}

TEST_F(Clock, UntimedItemsWaitForHalfASecondOfQuietEach) {
  Script("a\nb\n");
  WaitMessage();
  EXPECT_EQ(TimeOf("key down A"), 500);
  // The messages of the first key must be taken out first, or the next wait would find them and
  // return without moving the clock. The second key then comes 500 ms after the first, at 1000.
  Drain();
  WaitMessage();
  EXPECT_EQ(TimeOf("key down B"), 1000);
}

TEST_F(Clock, QuietMustLastHalfASecondWithoutABreak) {
  // tone 0..1000, quiet 250, tone 1250..1350: the key comes 500 ms after
  // the second tone, not after the short gap.
  Script("Esc\n");
  auto tone = ToneImage(500);
  StartTone(tone);
  Sleep(1000);
  StopSound();
  Sleep(250);
  StartTone(tone);
  Sleep(100);
  StopSound();
  // The clock stands at 1350 here. Quiet counted from 1000 in total would already make 250 ms, but
  // the second tone starts the count again, so the key is due at 1350 + 500.
  EXPECT_EQ(Drain(), 0);
  WaitMessage();
  EXPECT_EQ(Drain(), 1);
  EXPECT_EQ(TimeOf("key down Esc"), 1850);
}

TEST_F(Clock, WaveBlocksCountAsSoundingUntilTheyEnd) {
  Script("Esc\n");
  WaveOut dev = OpenDevice();
  // The block ends at 1000 and wakes the first wait with its done message, which Drain drops
  // without counting. The loop then waits again and gets the key at 1000 + 500.
  auto b = SineBlock(11025, 440);  // one second
  Write(dev, *b);
  while (Drain() == 0) WaitMessage();
  EXPECT_EQ(TimeOf("wave done"), 1000);
  EXPECT_EQ(TimeOf("key down Esc"), 1500);
}

TEST_F(Clock, TimedItemsComeEvenWhileSounding) {
  // Waits in a row add up: Esc comes at 300 and Enter at 300 + 200 + 100 = 600. Neither needs
  // quiet, so the tone, which never pauses here, does not hold them back.
  Script("wait 300\nEsc\nwait 200\nwait 100\nEnter\n");
  auto tone = ToneImage(1000);
  StartTone(tone);
  Sleep(1000);  // keys arrive during the sleep and wait in the queue
  EXPECT_EQ(TimeOf("key down Esc"), 300);
  EXPECT_EQ(TimeOf("key down Enter"), 600);
  EXPECT_EQ(Drain(), 2);
  StopSound();
}

TEST_F(Clock, ATrailingWaitKeepsTheRunGoing) {
  Script("Esc\nwait 2000\n");
  // Esc is untimed and comes at 500, within this sleep. The trailing wait counts from there, so
  // the script ends at 500 + 2000 = 2500, and only then does WaitMessage give up.
  Sleep(600);
  Drain();
  testing::internal::CaptureStderr();
  EXPECT_EQ(ExitCodeOf([] { WaitMessage(); }), headless::ExitStalled);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(headless::Now(), 2500u);
  EXPECT_TRUE(headless::ScriptDone());
}

TEST_F(Clock, LocalTimeRunsWithTheVirtualClock) {
  // The fourth field is the weekday, 0 for Sunday. 700 ms after 23:59:59.500 is 00:00:00.200,
  // which carries through day, month and year at once and moves the weekday to 1.
  headless::SetClockStart(LocalTime{2023, 12, 31, 0, 23, 59, 59, 500});
  Sleep(700);
  LocalTime t = GetLocalTime();
  EXPECT_EQ(t.year, 2024);
  EXPECT_EQ(t.month, 1);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.weekday, 1);  // a Monday
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.milliseconds, 200);
}

TEST_F(Clock, BusyPollingStillMovesTime) {
  // A loop that only peeks must not spin forever at one instant.
  Script("Esc\n");
  Message m;
  bool got = false;
  // The bound turns a clock that stands still into a failed check instead of a test that hangs.
  for (int i = 0; i < 1'000'000 && !got; ++i)
    while (PeekMessage(m)) got |= m.id == MsgKeyDown;
  EXPECT_TRUE(got);
  EXPECT_GE(headless::Now(), 500u);
}

using Ending = HeadlessTest;

TEST_F(Ending, WaitingPastTheScriptEndsWithThree) {
  Script("Esc\n");
  WaitMessage();
  Drain();
  testing::internal::CaptureStderr();
  EXPECT_EQ(ExitCodeOf([] { WaitMessage(); }), headless::ExitStalled);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("key script is exhausted"), std::string::npos) << err;
  // The exit is recorded before the hook throws, so the event is there although the run never got
  // past WaitMessage.
  EXPECT_EQ(EventNames().back(), "exit 3");
}

TEST_F(Ending, OtherWaitsThatCanNeverEnd) {
  struct Case {
    const char* name;
    std::function<void()> run;
    const char* says;
  };
  // Static, so that the lambdas below can use it without capturing anything.
  static std::vector<uint8_t> tone = ToneImage(800);
  const Case cases[] = {
      {"no script at all", [] { WaitMessage(); }, "no key script"},
      {"a tone without end before an untimed key",
       [] {
         std::string e;
         headless::LoadScript("Esc\n", e);
         PlaySoundLoop(tone.data(), tone.size());
         WaitMessage();
       },
       "tone sounds without end"},
      {"sleeping for ever after the script",
       [] {
         for (;;) Sleep(1000);
       },
       "while the program slept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset clears the script, the clock and the sound of the case before, but the exit hook set
    // in SetUp has to stay, or ExitCodeOf would have nothing to catch.
    headless::Reset();
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExitCodeOf(c.run), headless::ExitStalled);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
  }
}

TEST_F(Ending, ExitProceduresRunBeforeTheFilesAreWritten) {
  static bool ran;
  // The flag is static so the exit procedure can reach it without a capture. It is cleared here
  // because a static keeps its value when the test is repeated in one process.
  ran = false;
  AddExitProc([] { ran = true; });
  // The process id in the names keeps test programs running side by side from writing over each
  // other's files.
  std::string events = std::string(TECLORA_BUILD_DIR) + "/headless_test_events_" + std::to_string(::getpid()) + ".txt";
  std::string audio = std::string(TECLORA_BUILD_DIR) + "/headless_test_audio_" + std::to_string(::getpid()) + ".wav";
  StartOptions o;
  o.backend = Backend::Headless;
  o.eventsFile = events;
  o.audioOutFile = audio;
  ASSERT_TRUE(Start(o));
  Script("Esc\n");
  testing::internal::CaptureStderr();
  // The first wait delivers the key at 500. Once Drain has emptied the queue nothing is left to
  // come, and a later wait ends the run with 3.
  EXPECT_EQ(ExitCodeOf([] {
              for (;;) {
                WaitMessage();
                Drain();
              }
            }),
            3);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(ran);
  std::ifstream in(events);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The two lines are 17 and 15 characters with their newlines, 32 together. The exit line is
  // looked for without its time.
  EXPECT_EQ(all.substr(0, 32), "500 key down Esc\n500 key up Esc\n");
  EXPECT_NE(all.find(" exit 3\n"), std::string::npos);
  std::ifstream wav(audio, std::ios::binary);
  char riff[4] = {};
  wav.read(riff, 4);
  EXPECT_EQ(std::string(riff, 4), "RIFF");
  std::remove(events.c_str());
  std::remove(audio.c_str());
}

// An output that cannot be written whole is said, fails the run and leaves
// neither a part of it nor a temporary file behind.
TEST_F(Ending, OutputsThatCannotBeWrittenFailTheRun) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(TECLORA_BUILD_DIR) / ("headless_test_outputs_" + std::to_string(getpid()));
  fs::remove_all(dir);
  // This folder serves as a target that no file can replace, and the check at the end makes sure
  // the failed write left it standing.
  fs::create_directories(dir / "a folder");
  struct {
    const char* what;
    std::string events, audio;
    int code;
    const char* says;
  } cases[] = {
      {"both written", (dir / "events.txt").string(), (dir / "sound.wav").string(), 3, ""},
      {"events into a missing folder", (dir / "none" / "events.txt").string(), "", headless::ExitOutputFailed,
       "cannot write the events file"},
      {"audio over a folder", "", (dir / "a folder").string(), headless::ExitOutputFailed,
       "cannot write the audio file"},
  };
  // Kept until the end, or streamed to the files as the run goes.
  for (bool stream : {false, true}) {
    // No script is loaded, so WaitMessage stalls at once and would exit with 3. When a file cannot
    // be written, ExitOutputFailed must take the place of that code. The empty text of the good
    // case is found in any output, so there the code alone decides.
    for (const auto& c : cases) {
      StartOptions o;
      o.backend = Backend::Headless;
      o.eventsFile = c.events;
      o.audioOutFile = c.audio;
      o.streamRecords = stream;
      ASSERT_TRUE(Start(o));
      testing::internal::CaptureStderr();
      EXPECT_EQ(ExitCodeOf([] { WaitMessage(); }), c.code) << c.what << (stream ? ", streamed" : "");
      const std::string err = testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find(c.says), std::string::npos) << c.what << ": " << err;
      for (const auto& e : fs::recursive_directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << c.what << ": " << e.path();
    }
  }
  // Nothing sounded: the recording is a header of no samples.
  EXPECT_EQ(fs::file_size(dir / "sound.wav"), 44u);
  EXPECT_TRUE(fs::is_directory(dir / "a folder"));
  fs::remove_all(dir);
}

using WaveDevice = HeadlessTest;

TEST_F(WaveDevice, BlocksFinishInOrderAtTheirVirtualEnd) {
  WaveOut dev = OpenDevice();
  auto a = SineBlock(4096, 440), b = SineBlock(1102, 440), c = SineBlock(11025, 440);
  Write(dev, *a);
  Write(dev, *b);
  Sleep(100);
  Write(dev, *c);  // queued behind the others, not from the write time
  // Keeps the header that came back in lParam with the time it arrived, so that order and time are
  // checked together.
  std::vector<std::pair<WaveHeader*, uint64_t>> done;
  while (done.size() < 3) {
    WaitMessage();
    Message m;
    while (PeekMessage(m))
      if (m.id == MsgWaveDone) done.push_back({reinterpret_cast<WaveHeader*>(m.lParam), headless::Now()});
  }
  // 4096 samples = 371.5 ms, then 100 ms, then 1000 ms.
  EXPECT_EQ(done[0].first, &a->header);
  // The exact ends are 371.519, 471.474 and 1471.474 ms. Now() gives whole milliseconds with the
  // fraction dropped, while the wave records below keep it.
  EXPECT_EQ(done[0].second, 371u);
  EXPECT_EQ(done[1].first, &b->header);
  EXPECT_EQ(done[1].second, 471u);
  EXPECT_EQ(done[2].first, &c->header);
  EXPECT_EQ(done[2].second, 1471u);
  EXPECT_TRUE(a->header.flags & WaveHdrDone);
  EXPECT_FALSE(a->header.flags & WaveHdrInQueue);
  EXPECT_EQ(WaveOutUnprepareHeader(dev, &a->header), WaveOk);

  const auto& w = headless::Waves();
  ASSERT_EQ(w.size(), 3u);
  // Written at 100 but started at 471.474, when the 4096 + 1102 samples ahead of it have sounded.
  EXPECT_DOUBLE_EQ(w[2].queued, 100.0);
  EXPECT_NEAR(w[2].start, 471.474, 0.002);
  EXPECT_EQ(w[2].bytes, c->data);
  EXPECT_EQ(TimeOf("wave queued 11025 Hz 8 bit 1 ch 4096 bytes"), 0);
  EXPECT_EQ(WaveOutClose(dev), WaveOk);

  // After an idle stretch a block starts when it is written.
  Sleep(1000);
  dev = OpenDevice();
  Write(dev, *a);
  // The fraction is still there because the clock itself keeps it: 1471.474, the end of the third
  // block, plus the 1000 slept.
  EXPECT_NEAR(headless::Waves().back().start, 2471.474, 0.002);
}

TEST_F(WaveDevice, ResetReturnsEveryBlockAtOnce) {
  WaveOut dev = OpenDevice();
  auto a = SineBlock(11025, 440), b = SineBlock(11025, 440), c = SineBlock(11025, 440);
  Write(dev, *a);
  Write(dev, *b);
  Write(dev, *c);
  // Three blocks of a second each follow one another, so at 1500 the first is over, the second is
  // half way and the third has not begun. Closing is refused until the reset has handed the last
  // two back.
  Sleep(1500);
  EXPECT_EQ(Drain(MsgWaveDone), 1);  // the first has sounded
  EXPECT_EQ(WaveOutClose(dev), WaveStillPlaying);
  EXPECT_EQ(WaveOutReset(dev), WaveOk);
  EXPECT_EQ(Drain(MsgWaveDone), 2);
  EXPECT_TRUE(b->header.flags & WaveHdrDone);
  EXPECT_TRUE(c->header.flags & WaveHdrDone);
  // The 1500 ms cut are the 500 left of the second block and the whole 1000 of the third. That
  // this equals the time of the reset is chance.
  EXPECT_EQ(TimeOf("wave reset cut 1500 ms"), 1500);
  const auto& w = headless::Waves();
  EXPECT_FALSE(w[0].cut);
  EXPECT_TRUE(w[1].cut);
  EXPECT_DOUBLE_EQ(w[1].end, 1500.0);
  EXPECT_TRUE(w[2].cut);
  EXPECT_DOUBLE_EQ(w[2].end, 2000.0);  // never started: no length at all
  EXPECT_DOUBLE_EQ(w[2].start, 2000.0);
  EXPECT_EQ(WaveOutClose(dev), WaveOk);
  // Nothing is left to finish later.
  Sleep(5000);
  EXPECT_EQ(Drain(MsgWaveDone), 0);
}

TEST_F(WaveDevice, FailuresCanBeArranged) {
  // The failure is given out for the next two opens, and the third goes through without anything
  // being cleared.
  headless::FailWaveOpen(WaveAllocated, 2);
  WaveOut dev = 0;
  WaveFormat f;
  EXPECT_EQ(WaveOutOpen(dev, f, NoWindow), WaveAllocated);
  EXPECT_EQ(WaveOutOpen(dev, f, NoWindow), WaveAllocated);
  EXPECT_EQ(WaveOutOpen(dev, f, NoWindow), WaveOk);

  // A refused block is not left marked as queued.
  headless::FailWaveWrite(WaveNoMem, 1);
  auto b = SineBlock(1000, 440);
  ASSERT_EQ(WaveOutPrepareHeader(dev, &b->header), WaveOk);
  EXPECT_EQ(WaveOutWrite(dev, &b->header), WaveNoMem);
  EXPECT_FALSE(b->header.flags & WaveHdrInQueue);
  // Unprepare has to work after a refused write, since the owner must be able to take the block
  // back. The refused block leaves no wave record either.
  EXPECT_EQ(WaveOutUnprepareHeader(dev, &b->header), WaveOk);
  EXPECT_TRUE(headless::Waves().empty());
  EXPECT_EQ(WaveOutClose(dev), WaveOk);
}

TEST_F(WaveDevice, ResetForgetsBlocksOfAnEarlierTest) {
  WaveOut dev = OpenDevice();
  auto a = SineBlock(11025, 440);
  Write(dev, *a);
  a.reset();  // its owner is gone
  // The device still holds the address of the freed header, so Reset has to drop its queue without
  // touching the blocks in it. The sleep then passes the moment the block would have ended.
  headless::Reset();
  Sleep(2000);  // must not touch the freed header
  EXPECT_EQ(Drain(MsgWaveDone), 0);
  // Handles are numbered from 1 again after a Reset.
  EXPECT_EQ(OpenDevice(), 1);
}

using Tones = HeadlessTest;

TEST_F(Tones, FrequencyIsEstimatedFromTheSquareWave) {
  for (unsigned hz : {100u, 500u, 1000u, 1600u}) {
    SCOPED_TRACE(hz);
    headless::Reset();
    auto tone = ToneImage(hz);
    // Cycles start at 44 + n * 11025 / 1000. Cycle 995 starts at 11013, within the limit of 11014,
    // and cycle 996 would start at 11024, past it. So cycles 0 to 995 fit, and the data is 11024 -
    // 44 = 10980 bytes. That is really 1000.08 Hz, which must still be reported as 1000.
    if (hz == 1000) {
      ASSERT_EQ(tone.size(), 44u + 10980u);  // 996 cycles
    }
    StartTone(tone);
    Sleep(30);
    StopSound();
    ASSERT_EQ(headless::Tones().size(), 1u);
    EXPECT_EQ(headless::Tones()[0].hz, static_cast<int>(hz));
    EXPECT_EQ(EventNames(),
              (std::vector<std::string>{"tone start " + std::to_string(hz) + " Hz", "tone stop"}));
    EXPECT_EQ(TimeOf("tone stop"), 30);
  }
}

TEST_F(Tones, ANewToneReplacesTheOldAndBadImagesAreRefused) {
  auto low = ToneImage(500), high = ToneImage(1000);
  StartTone(low);
  Sleep(10);
  // Starting over a sounding tone records the stop of the old one before the new start, though
  // StopSound was not called.
  StartTone(high);
  Sleep(10);
  StopSound();
  StopSound();  // nothing sounds: nothing recorded
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"tone start 500 Hz", "tone stop",
                                                     "tone start 1000 Hz", "tone stop"}));
  // The first image has no RIFF tag and the second ends inside the 44-byte header. Neither may add
  // a tone, so the count stays at two.
  std::vector<uint8_t> junk(100, 0);
  EXPECT_FALSE(PlaySoundLoop(junk.data(), junk.size()));
  std::vector<uint8_t> cut(low.begin(), low.begin() + 30);
  EXPECT_FALSE(PlaySoundLoop(cut.data(), cut.size()));
  EXPECT_EQ(headless::Tones().size(), 2u);
}

using AudioOut = HeadlessTest;

double Rms(const std::vector<int16_t>& s, double fromMs, double toMs) {
  size_t a = static_cast<size_t>(fromMs * headless::AudioRate / 1000);
  // The end is held to the samples there are. A range that is empty or lies past the end gives 0,
  // the same as silence.
  size_t b = std::min(s.size(), static_cast<size_t>(toMs * headless::AudioRate / 1000));
  double sum = 0;
  for (size_t i = a; i < b; ++i) sum += static_cast<double>(s[i]) * s[i];
  return b > a ? std::sqrt(sum / static_cast<double>(b - a)) : 0;
}

TEST_F(AudioOut, TheMixHoldsEnergyWhereSomethingSounded) {
  // silence 0..500, a block 500..1000, a tone 1200..1300, a block cut at
  // 1600 that would have sounded to 2200.
  WaveOut dev = OpenDevice();
  auto first = SineBlock(5512, 440);
  auto second = SineBlock(8820, 440);
  Sleep(500);
  Write(dev, *first);
  Sleep(700);
  auto tone = ToneImage(1000);
  StartTone(tone);
  Sleep(100);
  StopSound();
  Sleep(100);
  Write(dev, *second);
  Sleep(200);
  WaveOutReset(dev);
  Sleep(1000);

  // The windows below stay 10 to 20 ms away from the edges, so that rounding there does not
  // matter. The sine has a peak near 25600 and so an RMS near 18100; the square wave swings 32 of
  // 128, an RMS near 8200.
  auto s = headless::RenderAudio();
  EXPECT_NEAR(s.size(), 2600.0 * headless::AudioRate / 1000, 2);
  EXPECT_LT(Rms(s, 0, 490), 50);
  EXPECT_GT(Rms(s, 520, 980), 10000);  // 100/128 of full scale, sine
  EXPECT_LT(Rms(s, 1020, 1190), 50);
  EXPECT_GT(Rms(s, 1210, 1290), 7000);  // square wave of a quarter scale
  EXPECT_LT(Rms(s, 1310, 1390), 50);
  EXPECT_GT(Rms(s, 1420, 1590), 10000);
  EXPECT_LT(Rms(s, 1610, 2600), 50);

  std::string path = std::string(TECLORA_BUILD_DIR) + "/headless_test_mix_" + std::to_string(::getpid()) + ".wav";
  ASSERT_TRUE(headless::WriteAudio(path));
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  plat::WaveImage img;
  ASSERT_TRUE(plat::ParseWaveImage(file.data(), file.size(), img));
  EXPECT_EQ(img.format.samplesPerSec, 22050u);
  EXPECT_EQ(img.format.bitsPerSample, 16);
  EXPECT_EQ(img.format.channels, 1);
  EXPECT_EQ(img.size, s.size() * 2);
  std::remove(path.c_str());
}

// A run streamed to its files writes what a run kept in memory would: the
// same events and, sample for sample, the same mixdown, with a block cut by
// a reset, tones replacing each other, and a tone and a block still
// sounding at the end.
TEST_F(AudioOut, StreamedFilesMatchTheKeptRun) {
  namespace fs = std::filesystem;
  auto scenario = [] {
    WaveOut dev = OpenDevice();
    // The blocks are static because the last one is still queued when the scenario returns. Both
    // runs use the same three, so their samples are identical.
    static auto a = SineBlock(5512, 440), b = SineBlock(8820, 300), c = SineBlock(11025, 500);
    auto low = ToneImage(500), high = ToneImage(1000);
    Sleep(300);
    Write(dev, *a);
    StartTone(low);  // over the block
    Sleep(200);
    StartTone(high);
    Sleep(400);
    StopSound();
    Write(dev, *b);
    Sleep(250);
    WaveOutReset(dev);
    Drain();
    Sleep(100);
    Write(dev, *c);
    StartTone(low);
    Sleep(300);
  };
  scenario();
  // Taken before Start begins the streamed run. The scenario stops at 1550 ms with the third
  // block, due to end at 2250, and a tone still sounding, so both must be cut off at that moment.
  const std::vector<int16_t> kept = headless::RenderAudio();
  const std::string keptEvents = headless::EventsText();

  const fs::path dir = fs::path(TECLORA_BUILD_DIR) / ("headless_test_stream_" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  StartOptions o;
  o.backend = Backend::Headless;
  o.eventsFile = (dir / "events.txt").string();
  o.audioOutFile = (dir / "sound.wav").string();
  o.streamRecords = true;
  ASSERT_TRUE(Start(o));
  WaveOutClose(1);  // the first run left its device open with a block in it
  scenario();
  // A streamed run puts its records into the files as it goes and keeps none in memory.
  EXPECT_TRUE(headless::Events().empty());
  EXPECT_TRUE(headless::Waves().empty());
  // Read before the exit, because the exit line carries this time. Exit completes the files, so
  // they can be read only after it.
  const uint64_t end = headless::Now();
  EXPECT_EQ(ExitCodeOf([] { Exit(0); }), 0);

  std::string events;
  std::vector<uint8_t> file;
  {
    std::ifstream ev(dir / "events.txt", std::ios::binary);
    events.assign(std::istreambuf_iterator<char>(ev), std::istreambuf_iterator<char>());
    std::ifstream in(dir / "sound.wav", std::ios::binary);
    file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  EXPECT_EQ(events, keptEvents + std::to_string(end) + " exit 0\n");
  plat::WaveImage img;
  ASSERT_TRUE(plat::ParseWaveImage(file.data(), file.size(), img));
  ASSERT_EQ(img.size, kept.size() * 2);
  // Samples are put together from two bytes, low one first. Counting the differences gives one
  // failure instead of up to some 34000.
  size_t differ = 0;
  for (size_t i = 0; i < kept.size(); ++i)
    if (static_cast<int16_t>(img.data[2 * i] | (img.data[2 * i + 1] << 8)) != kept[i]) ++differ;
  EXPECT_EQ(differ, 0u);
  // Without this check two silent recordings would also match.
  EXPECT_GT(Rms(kept, 310, 490), 5000);  // the scenario made sound where it should
  fs::remove_all(dir);
}

using Screen = HeadlessTest;

intptr_t NoProc(WindowHandle, uint32_t, uintptr_t, intptr_t) { return 0; }

TEST_F(Screen, DrawnTextLandsInCells) {
  // The frame takes 4 pixels on each side and the title 20, which leaves 720 x 550: a grid of 80 x
  // 25 cells, each 9 x 22.
  WindowHandle w = CreateWindow("t", 2 * 4 + 80 * 9, 2 * 4 + 25 * 22 + 20, NoProc);
  ASSERT_NE(w, NoWindow);
  int cw = 0, ch = 0;
  GetClientSize(w, cw, ch);
  EXPECT_EQ(cw, 720);
  EXPECT_EQ(ch, 550);
  FontHandle f = CreateFont("Lucida Console", 22, 9, 700);
  ASSERT_NE(f, 0);
  FontMetrics m = GetFontMetrics(f);
  EXPECT_EQ(m.avgCharWidth, 9);
  EXPECT_EQ(m.height, 22);
  EXPECT_EQ(m.ascent, 17);
  EXPECT_EQ(m.externalLeading, 0);
  EXPECT_EQ(m.overhang, 0);

  const Rgb white{255, 255, 255}, blue{0, 0, 255}, black{};
  Surface s = GetSurface(w);
  // Pixel 18, 22 is column 2 of row 1. W gives one byte for each character, so the second letter
  // falls in column 3. RowText returns such bytes, while ScreenText is compared with plain UTF-8
  // and leaves out the blank rows at the end.
  DrawText(s, f, 2 * 9, 1 * 22, W("ação"), white, blue);
  DrawText(s, f, 0, 2 * 22, "next", blue, black);
  EXPECT_EQ(headless::RowText(1), W("  ação"));
  EXPECT_EQ(headless::CellAt(3, 1).ch, W("ç")[0]);
  EXPECT_EQ(headless::CellAt(3, 1).bg.b, 255);
  EXPECT_EQ(headless::CellAt(79, 24).ch, ' ');
  EXPECT_EQ(headless::ScreenText(), "\n  ação\nnext\n");

  // Scrolling by copy: rows 1.. move up one, the freed row is filled.
  CopyPixels(s, Rect{0, 22, 720, 550}, 0, 0);
  FillRect(s, Rect{0, 528, 720, 550}, blue);
  ReleaseSurface(w, s);
  EXPECT_EQ(headless::RowText(0), W("  ação"));
  EXPECT_EQ(headless::RowText(1), "next");
  EXPECT_EQ(headless::CellAt(0, 24).bg.b, 255);
  // Copying and filling do not count as text calls, though the copy moved text.
  EXPECT_EQ(headless::DrawTextCalls(), 2u);

  // Without fonts the fixed font stands in, measured 8 x 16.
  headless::SetFontsAvailable(false);
  EXPECT_EQ(CreateFont("Lucida Console", 22, 9, 700), 0);
  EXPECT_EQ(GetFontMetrics(FixedFont).avgCharWidth, 8);
  EXPECT_EQ(GetFontMetrics(0).height, 16);
}

TEST_F(Screen, FocusFollowsShowingAndTheCaretIsRecorded) {
  WindowHandle w = CreateWindow("t", 400, 300, NoProc);
  ShowWindow(w, ShowNormal);
  Message m;
  ASSERT_TRUE(PeekMessage(m));
  EXPECT_EQ(m.id, MsgSetFocus);
  EXPECT_TRUE(IsActiveWindow(w));
  ShowWindow(w, ShowMinimized);
  ASSERT_TRUE(PeekMessage(m));
  EXPECT_EQ(m.id, MsgKillFocus);
  EXPECT_FALSE(IsActiveWindow(w));

  // Creating and placing the caret records nothing; the event comes with ShowCaret and holds the
  // position and size set before. The first showing of the window is not an event either, while
  // coming back from minimized is.
  CreateCaret(w, 9, 2);
  SetCaretPos(18, 39);
  ShowCaret(w);
  EXPECT_TRUE(headless::Caret().visible);
  EXPECT_EQ(headless::Caret().x, 18);
  EXPECT_EQ(headless::Caret().y, 39);
  DestroyCaret();
  EXPECT_FALSE(headless::Caret().visible);
  ShowWindow(w, ShowNormal);
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"window minimized", "caret show at 18,39 size 9x2",
                                                    "caret hide", "window restored"}));
}

// A test that ends inside a paint (its exit hook threw there) must not
// leave the next one a window that is never painted, nor its caret.
TEST_F(Screen, ResetForgetsAPaintUnderWayAndTheCaret) {
  WindowHandle w = CreateWindow("before", 400, 300, NoProc);
  Rect r;
  ASSERT_NE(BeginPaint(w, r), 0);  // and never EndPaint
  CreateCaret(w, 9, 2);
  SetCaretPos(18, 39);
  headless::Reset();

  w = CreateWindow("after", 400, 300, NoProc);
  Message m;
  ASSERT_TRUE(PeekMessage(m));
  EXPECT_EQ(m.id, MsgPaint);
  EXPECT_EQ(GetWindowTitle(w), "after");
  // No position is set this time, so anything but 0, 0 would be left over from before the Reset.
  CreateCaret(w, 9, 2);
  ShowCaret(w);
  EXPECT_EQ(headless::Caret().x, 0);
  EXPECT_EQ(headless::Caret().y, 0);
}

using Desktop = HeadlessTest;

TEST_F(Desktop, ClipboardShellAndMessageBox) {
  std::string text;
  bool has = true;
  // The return value tells whether the clipboard could be read, and has tells whether it held
  // text. An empty clipboard is a success without text. A failed write further down leaves the old
  // text in place.
  EXPECT_TRUE(ClipboardGetText(text, has));
  EXPECT_FALSE(has);
  headless::SetClipboard(W("olá"));
  EXPECT_TRUE(ClipboardGetText(text, has));
  EXPECT_TRUE(has);
  EXPECT_EQ(text, W("olá"));
  EXPECT_TRUE(ClipboardSetText("x"));
  EXPECT_EQ(headless::ClipboardText(), "x");
  headless::SetClipboardFails(true);
  EXPECT_FALSE(ClipboardSetText("y"));
  EXPECT_FALSE(ClipboardGetText(text, has));
  EXPECT_EQ(headless::ClipboardText(), "x");

  EXPECT_TRUE(ShellOpen("c:\\help.htm"));
  // An open that fails is still recorded, so both calls appear among the events.
  headless::SetShellOpenResult(false);
  EXPECT_FALSE(ShellOpen("x"));
  testing::internal::CaptureStderr();
  // The text goes in as code page bytes and comes out as UTF-8, both on stderr and in the event.
  // The call returns by itself, with nobody to press a button.
  MessageBox(W("não achei"), "Prosodia");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("não achei"), std::string::npos);
  MessageBeep();
  EXPECT_EQ(EventNames(), (std::vector<std::string>{"shell open c:\\help.htm", "shell open x",
                                                     "message box Prosodia: não achei",
                                                     "message beep"}));
}

}  // namespace

TEST(WaveImageRate, OnlyRatesAPlayerCouldWantAreAccepted) {
  // A 1 Hz header made a 1500-byte tone loop last 25 minutes in the mixdown.
  struct Case {
    uint32_t rate;
    bool accepted;
  };
  // The accepted range is 1000 to 192000 with both ends included, and it is tested one step to
  // either side.
  const Case cases[] = {{0, false}, {1, false}, {999, false}, {1000, true},
                        {11025, true}, {192000, true}, {192001, false}};
  for (const auto& c : cases) {
    std::vector<uint8_t> b = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E',
                              'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
                              0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 8, 0,
                              'd', 'a', 't', 'a', 4, 0, 0, 0, 128, 128, 128, 128};
    // Writes the rate into bytes 24 to 27, low byte first: 11025 is 0x2B11 and becomes 11 2B 00
    // 00. The RIFF size and the byte rate stay 0 in all cases, so the rate alone decides the
    // outcome.
    for (int i = 0; i < 4; ++i) b[24 + i] = static_cast<uint8_t>(c.rate >> (8 * i));
    plat::WaveImage img;
    EXPECT_EQ(plat::ParseWaveImage(b.data(), b.size(), img), c.accepted) << c.rate;
  }
}
