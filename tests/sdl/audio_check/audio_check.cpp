// SPDX-License-Identifier: GPL-3.0-or-later
// Plays sounds through the desktop backend into the disk audio driver's file
// and checks what came out.
//   audio_check tone FILE     the 1000 Hz loop: cycles per loop, levels, stop
//   audio_check wave FILE     blocks in several formats: order, length
//   audio_check reset FILE    a reset returns the block at once and silences
//   audio_check idle FILE     the device thread sleeps while nothing sounds
//                             and wakes for a block, a tone and a beep
//   audio_check nodriver      no device: the wave device says so, tones are silent
//   audio_check ready FILE    only reads FILE: the ready signal (500 Hz then
//                             1000 Hz) is in it
//   audio_check tones FILE HZ...  only reads FILE: the first tones in it are
//                             these, in this order, 200 ms each
#include "platform/platform.h"
#include "platform/sdl/sdl_audio.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;
std::string g_file;
std::string g_mode;
int g_failures = 0;

void Check(bool ok, const std::string& what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
  if (!ok) ++g_failures;
}

// The console's tone image: 44-byte header, a square wave of whole cycles.
std::vector<uint8_t> ToneImage(unsigned f) {
  std::vector<uint8_t> b(11071, 128);
  const unsigned p = 11025 / f, h = p / 2;
  unsigned n = 0, s = 44;
  for (; (s = 44 + n * 11025 / f) <= 11025 - p; ++n) {
    for (unsigned i = 0; i < h; ++i) b[s + i] = 96;
    for (unsigned i = h; i <= p && s + i < b.size(); ++i) b[s + i] = 160;
  }
  b[s - 1] = 128;
  const uint32_t data = s - 44;
  auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i)); };
  auto put16 = [&](size_t at, uint16_t v) { b[at] = uint8_t(v); b[at + 1] = uint8_t(v >> 8); };
  std::memcpy(&b[0], "RIFF", 4); put32(4, data + 36); std::memcpy(&b[8], "WAVEfmt ", 8);
  put32(16, 16); put16(20, 1); put16(22, 1); put32(24, 11025); put32(28, 11025);
  put16(32, 1); put16(34, 8); std::memcpy(&b[36], "data", 4); put32(40, data);
  b.resize(44 + data);
  return b;
}

std::vector<int16_t> ReadOutput() {
  std::ifstream in(g_file, std::ios::binary);
  std::vector<char> raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<int16_t> s(raw.size() / 2);
  std::memcpy(s.data(), raw.data(), s.size() * 2);
  return s;
}

size_t FirstSound(const std::vector<int16_t>& s, size_t from = 0) {
  for (size_t i = from; i < s.size(); ++i)
    if (std::abs(s[i]) > 64) return i;
  return s.size();
}

size_t LastSound(const std::vector<int16_t>& s) {
  for (size_t i = s.size(); i > 0; --i)
    if (std::abs(s[i - 1]) > 64) return i - 1;
  return 0;
}

void AnalyseTone() {
  auto s = ReadOutput();
  const size_t loop = 10980 * 4;  // samples of one loop at the device rate
  size_t start = FirstSound(s);
  Check(start + 2 * loop < s.size(), "two whole loops were recorded");
  if (start + 2 * loop >= s.size()) return;
  int cycles = 0, last = 0;
  bool levels = true;
  for (size_t i = start + loop; i < start + 2 * loop; ++i) {
    int v = s[i];
    if (v != 0 && std::abs(v) != 8192) levels = false;
    int sign = v > 0 ? 1 : v < 0 ? -1 : 0;
    if (sign != 0) {
      if (sign > 0 && last < 0) ++cycles;
      last = sign;
    }
  }
  Check(cycles == 996, "996 cycles in one loop period, counted " + std::to_string(cycles));
  Check(levels, "square wave levels are +-8192 (96 and 160 of 8 bits)");
  size_t end = LastSound(s);
  Check(s.size() - end > kRate / 10, "silent after the tone was stopped");
}

void AnalyseWave() {
  auto s = ReadOutput();
  // Block 1 is a constant +0.5 (8-bit 11025 Hz, 5512 samples), block 3 a
  // constant +0.25 (stereo 22050 Hz, left 0.5, right 0), block 2 a 16000 Hz
  // sine of amplitude 12000 that must pass the resampler with length and level.
  // Every block passes the resampler, whose filter rings for a few samples
  // at a block's edges: count the steady samples near each level, and the
  // sine as what lies between the two constant blocks.
  auto near = [](int v, int level) { return std::abs(v - level) <= 160; };
  // The longest run of steady samples at a level: [begin, end).
  auto run = [&](int level, size_t& begin, size_t& end) {
    begin = end = 0;
    for (size_t i = 0; i < s.size();) {
      if (!near(s[i], level)) { ++i; continue; }
      size_t j = i;
      while (j < s.size() && near(s[j], level)) ++j;
      if (j - i > end - begin) { begin = i; end = j; }
      i = j;
    }
    return end - begin;
  };
  size_t hb, he, qb, qe;
  size_t half = run(16384, hb, he), quarter = run(8192, qb, qe);
  size_t sine = 0;
  int peak = 0;
  for (size_t i = he; i < qb && i < s.size(); ++i) {
    if (std::abs(s[i]) > 64) ++sine;
    // The level away from the filter's ringing at the block edges.
    if (i > he + 200 && i + 200 < qb) peak = std::max(peak, std::abs(int(s[i])));
  }
  Check(half + 200 > 5512 * 4 && half <= 5512 * 4, "8-bit 11025 Hz block lasts its 5512 samples, got " + std::to_string(half));
  Check(quarter + 200 > 11025 * 2 && quarter <= 11025 * 2, "stereo 22050 Hz block mixed to mono lasts 0.25 s, got " + std::to_string(quarter));
  Check(sine > 22050 - 600 && sine < 22050 + 150, "16000 Hz block lasts 0.5 s, got " + std::to_string(sine) + " samples");
  Check(std::abs(peak - 12000) < 600, "resampled sine keeps its amplitude, peak " + std::to_string(peak));
}

void AnalyseReset() {
  auto s = ReadOutput();
  size_t start = FirstSound(s), end = LastSound(s);
  double seconds = double(end - start + 1) / kRate;
  Check(seconds > 0.15 && seconds < 0.35, "a 5 s block reset after 0.2 s sounded " + std::to_string(seconds) + " s");
}

// The tone's samples are exactly +-8192; a cycle runs from one rising edge
// to the next. 500 Hz cycles are 88 device samples long on average, 1000 Hz
// cycles 44.
int AnalyseReady() {
  auto s = ReadOutput();
  Check(!s.empty(), "sound was recorded");
  int low = 0, high = 0;
  bool highAfterLow = true;
  long lastEdge = -1;
  for (size_t i = 1; i < s.size(); ++i) {
    bool tone = std::abs(s[i]) == 8192 && std::abs(s[i - 1]) == 8192;
    if (!tone) {
      lastEdge = -1;
      continue;
    }
    if (s[i - 1] < 0 && s[i] > 0) {
      if (lastEdge >= 0) {
        long len = static_cast<long>(i) - lastEdge;
        if (len >= 84 && len <= 92) {
          ++low;
          if (high > 0) highAfterLow = false;
        } else if (len >= 40 && len <= 48) {
          ++high;
        }
      }
      lastEdge = static_cast<long>(i);
    }
  }
  Check(low >= 10, "500 Hz cycles of the ready signal: " + std::to_string(low));
  Check(high >= 20, "1000 Hz cycles of the ready signal: " + std::to_string(high));
  Check(highAfterLow, "the 1000 Hz tone follows the 500 Hz tone");
  return g_failures ? 1 : 0;
}

// The console's tones heard in order: runs of square-wave cycles of one
// length. A cycle of f Hz lasts about 44100 / f device samples (the start
// of each cycle is rounded to the 11025 Hz grid, hence the tolerance).
int AnalyseTones(const std::vector<int>& wanted) {
  auto s = ReadOutput();
  Check(!s.empty(), "sound was recorded");
  struct Run {
    int hz = 0;
    int cycles = 0;
    long first = 0, last = 0;  // rising edges
  };
  std::vector<Run> runs;
  long lastEdge = -1;
  for (size_t i = 1; i < s.size(); ++i) {
    if (!(std::abs(s[i]) == 8192 && std::abs(s[i - 1]) == 8192)) {
      lastEdge = -1;
      continue;
    }
    if (!(s[i - 1] < 0 && s[i] > 0)) continue;
    if (lastEdge >= 0) {
      const double len = static_cast<double>(static_cast<long>(i) - lastEdge);
      int hz = 0;
      double nearest = 0.16;  // the largest share a cycle may be off
      for (int f : {100, 400, 500, 800, 1000, 1600}) {
        const double off = std::abs(len * f / kRate - 1);
        if (off <= nearest) {
          nearest = off;
          hz = f;
        }
      }
      if (hz != 0) {
        if (runs.empty() || runs.back().hz != hz || lastEdge != runs.back().last)
          runs.push_back(Run{hz, 0, lastEdge, lastEdge});
        ++runs.back().cycles;
        runs.back().last = static_cast<long>(i);
      }
    }
    lastEdge = static_cast<long>(i);
  }
  // A run that a stray edge interrupted is joined to its neighbour.
  std::vector<Run> tones;
  for (const Run& r : runs) {
    if (!tones.empty() && tones.back().hz == r.hz && r.first - tones.back().last < kRate / 100) {
      tones.back().cycles += r.cycles;
      tones.back().last = r.last;
    } else if (r.cycles >= 5) {
      tones.push_back(r);
    }
  }
  for (const Run& t : tones)
    std::printf("tone %d Hz at %.3f s, %.0f ms\n", t.hz, double(t.first) / kRate,
                1000.0 * (t.last - t.first) / kRate);
  Check(tones.size() >= wanted.size(), "at least " + std::to_string(wanted.size()) + " tones heard");
  for (size_t i = 0; i < wanted.size() && i < tones.size(); ++i) {
    const double ms = 1000.0 * (tones[i].last - tones[i].first) / kRate;
    Check(tones[i].hz == wanted[i], "tone " + std::to_string(i + 1) + " is " + std::to_string(wanted[i]) +
                                        " Hz, heard " + std::to_string(tones[i].hz));
    Check(ms > 150 && ms < 320, "tone " + std::to_string(i + 1) + " lasts about 200 ms: " + std::to_string(ms));
  }
  return g_failures ? 1 : 0;
}

void AnalyseIdle() {
  auto s = ReadOutput();
  // The block's level, then the tone's square: both reached the device.
  size_t level = 0, square = 0;
  for (int16_t v : s) {
    if (std::abs(v - 16384) <= 160) ++level;
    if (std::abs(v) == 8192) ++square;
  }
  Check(level > 5512 * 4 - 400, "the block's samples are in the output: " + std::to_string(level));
  Check(square > kRate / 5, "the tone's samples are in the output: " + std::to_string(square));
}

void AtExit(int) {
  if (g_mode == "tone") AnalyseTone();
  if (g_mode == "wave") AnalyseWave();
  if (g_mode == "reset") AnalyseReset();
  if (g_mode == "idle") AnalyseIdle();
  std::fflush(stdout);
  std::_Exit(g_failures ? 1 : 0);
}

// Waits for the device to return blocks; true when all came in the order given.
bool AwaitDone(const std::vector<plat::WaveHeader*>& want, unsigned timeoutMs) {
  size_t got = 0;
  uint64_t until = plat::TickCount() + timeoutMs;
  while (got < want.size() && plat::TickCount() < until) {
    plat::Message m;
    while (plat::PeekMessage(m)) {
      if (m.id != plat::MsgWaveDone) continue;
      if (got >= want.size() || reinterpret_cast<plat::WaveHeader*>(m.lParam) != want[got]) return false;
      ++got;
    }
    if (got < want.size()) plat::Sleep(5);
  }
  return got == want.size();
}

void Tone() {
  auto img = ToneImage(1000);
  Check(img.size() == 44 + 10980, "the tone image holds 10980 samples");
  Check(plat::PlaySoundLoop(img.data(), img.size()), "the tone plays");
  plat::Sleep(2600);
  plat::StopSound();
  plat::Sleep(300);
}

void Wave() {
  std::vector<uint8_t> a(5512, 192);  // 8-bit 11025 Hz, level +0.5
  std::vector<uint8_t> b(16000 * 2 / 2);  // 16-bit 16000 Hz sine, 0.5 s
  b.resize(16000);
  for (size_t i = 0; i < 8000; ++i) {
    int16_t v = int16_t(std::lround(12000 * std::sin(2 * M_PI * 400 * i / 16000.0)));
    b[2 * i] = uint8_t(v); b[2 * i + 1] = uint8_t(v >> 8);
  }
  std::vector<uint8_t> c(11025 * 4);  // 16-bit stereo 22050 Hz: left 0.5, right 0
  for (size_t i = 0; i < c.size(); i += 4) { int16_t v = 16384; c[i] = uint8_t(v); c[i + 1] = uint8_t(v >> 8); }
  plat::WaveOut dev = 0;
  plat::WaveFormat f8;
  Check(plat::WaveOutOpen(dev, f8, plat::NoWindow) == plat::WaveOk, "8-bit device opens");
  plat::WaveHeader ha{a.data(), uint32_t(a.size())};
  plat::WaveOutPrepareHeader(dev, &ha);
  plat::WaveOutWrite(dev, &ha);
  Check(plat::WaveOutClose(dev) == plat::WaveStillPlaying, "closing with a block queued says still playing");
  Check(AwaitDone({&ha}, 2000), "8-bit block returned");
  // The later blocks go to a device reopened in other formats, as wave
  // playback does; they are written back to back.
  Check(plat::WaveOutClose(dev) == plat::WaveOk, "idle device closes");
  plat::WaveFormat f16{1, 1, 16000, 32000, 2, 16};
  Check(plat::WaveOutOpen(dev, f16, plat::NoWindow) == plat::WaveOk, "16-bit device opens");
  plat::WaveHeader hb{b.data(), uint32_t(b.size())};
  plat::WaveOutPrepareHeader(dev, &hb);
  plat::WaveOutWrite(dev, &hb);
  Check(AwaitDone({&hb}, 2000), "16-bit block returned");
  plat::WaveOutClose(dev);
  plat::WaveFormat fs{1, 2, 22050, 88200, 4, 16};
  Check(plat::WaveOutOpen(dev, fs, plat::NoWindow) == plat::WaveOk, "stereo device opens");
  plat::WaveHeader hc{c.data(), uint32_t(c.size())};
  plat::WaveOutPrepareHeader(dev, &hc);
  plat::WaveOutWrite(dev, &hc);
  Check(AwaitDone({&hc}, 2000), "stereo block returned");
  Check((hc.flags & plat::WaveHdrDone) && !(hc.flags & plat::WaveHdrInQueue), "returned block is marked done");
  plat::WaveOutClose(dev);
  plat::Sleep(300);
}

void Reset() {
  std::vector<uint8_t> a(11025 * 5, 192);
  std::vector<uint8_t> b(11025, 64);
  plat::WaveOut dev = 0;
  plat::WaveFormat f8;
  plat::WaveOutOpen(dev, f8, plat::NoWindow);
  plat::WaveHeader ha{a.data(), uint32_t(a.size())}, hb{b.data(), uint32_t(b.size())};
  plat::WaveOutPrepareHeader(dev, &ha);
  plat::WaveOutPrepareHeader(dev, &hb);
  plat::WaveOutWrite(dev, &ha);
  plat::WaveOutWrite(dev, &hb);
  plat::Sleep(200);
  Check(plat::WaveOutReset(dev) == plat::WaveOk, "reset succeeds");
  // Both blocks are back before anything else is waited for.
  std::vector<plat::WaveHeader*> back;
  plat::Message m;
  while (plat::PeekMessage(m))
    if (m.id == plat::MsgWaveDone) back.push_back(reinterpret_cast<plat::WaveHeader*>(m.lParam));
  Check(back.size() == 2 && back[0] == &ha && back[1] == &hb, "reset returns every queued block at once, in order");
  Check(plat::WaveOutClose(dev) == plat::WaveOk, "device closes after the reset");
  plat::Sleep(400);
}

// True once the device thread sleeps, within ms.
bool FallsAsleep(unsigned ms) {
  const uint64_t until = plat::TickCount() + ms;
  while (!sdlaudio::Asleep() && plat::TickCount() < until) plat::Sleep(5);
  return sdlaudio::Asleep();
}

// Device buffers mixed within ms of now.
uint64_t BuffersWithin(unsigned ms) {
  const uint64_t before = sdlaudio::CallbackCount();
  plat::Sleep(ms);
  return sdlaudio::CallbackCount() - before;
}

void Idle() {
  Check(FallsAsleep(1000), "the device thread sleeps when nothing sounds");
  Check(BuffersWithin(500) == 0, "no buffer is mixed in 0.5 s of silence");
  std::vector<uint8_t> a(5512, 192);  // 8-bit 11025 Hz, 0.5 s at +0.5
  plat::WaveOut dev = 0;
  plat::WaveFormat f8;
  plat::WaveOutOpen(dev, f8, plat::NoWindow);
  plat::WaveHeader ha{a.data(), uint32_t(a.size())};
  plat::WaveOutPrepareHeader(dev, &ha);
  const uint64_t t0 = plat::TickCount();
  plat::WaveOutWrite(dev, &ha);
  Check(AwaitDone({&ha}, 2000), "a block written to the sleeping device sounds and comes back");
  const uint64_t took = plat::TickCount() - t0;
  // Half a second of sound: the device must not have slept on any of it.
  Check(took >= 400 && took < 1000, "the block took its own length, " + std::to_string(took) + " ms");
  plat::WaveOutClose(dev);
  Check(FallsAsleep(1000), "asleep again after the block");
  auto img = ToneImage(1000);
  plat::PlaySoundLoop(img.data(), img.size());
  Check(BuffersWithin(300) > 30, "a tone wakes the device");
  plat::StopSound();
  Check(FallsAsleep(1000), "asleep again after the tone");
  plat::MessageBeep();
  Check(BuffersWithin(100) > 10, "a beep wakes the device");
  Check(FallsAsleep(1000), "asleep again after the beep");
}

void NoDriver() {
  plat::WaveOut dev = 0;
  plat::WaveFormat f8;
  Check(plat::WaveOutOpen(dev, f8, plat::NoWindow) == plat::WaveNoDriver, "wave device reports no driver");
  auto img = ToneImage(500);
  Check(!plat::PlaySoundLoop(img.data(), img.size()), "the tone is silent");
  plat::StopSound();
  plat::MessageBeep();
  Check(plat::CreateWindow("x", 200, 100, nullptr) != plat::NoWindow, "the window still opens");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: audio_check tone|wave|reset FILE | nodriver\n");
    return 2;
  }
  g_mode = argv[1];
  if (g_mode == "ready") {
    if (argc < 3) return 2;
    g_file = argv[2];
    return AnalyseReady();
  }
  if (g_mode == "tones") {
    if (argc < 4) return 2;
    g_file = argv[2];
    std::vector<int> wanted;
    for (int i = 3; i < argc; ++i) wanted.push_back(std::atoi(argv[i]));
    return AnalyseTones(wanted);
  }
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (g_mode != "nodriver") {
    if (argc < 3) return 2;
    g_file = argv[2];
    std::remove(g_file.c_str());
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", g_file.c_str(), 1);
  }
  if (!plat::Start(plat::StartOptions{})) return 3;
  if (g_mode == "tone") Tone();
  else if (g_mode == "wave") Wave();
  else if (g_mode == "reset") Reset();
  else if (g_mode == "idle") Idle();
  else if (g_mode == "nodriver") NoDriver();
  else return 2;
  plat::SetExitHook(AtExit);
  plat::Exit(0);
}
