// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/sdl/sdl_audio.h"
#include "platform/text_bytes.h"
#include "platform/wave_image.h"

#include "platform/backend.h"

#include <SDL2/SDL.h>
#include <soxr.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

#include <unistd.h>

namespace sdlaudio {

namespace {

struct Block {
  plat::WaveHeader* header = nullptr;
  std::vector<int16_t> samples;
  size_t pos = 0;
};

SDL_AudioDeviceID g_device = 0;
uint32_t g_wakeEvent = 0;

// Everything below is shared with the audio thread and guarded by g_mutex,
// not by SDL's device lock: the device thread sleeps inside the callback
// while nothing sounds, holding SDL's lock all that time.
// Never destroyed: a program may end with the device still open and its
// thread asleep on them, and destroying a condition variable something waits
// on blocks the exit for ever.
std::mutex& g_mutex = *new std::mutex;
std::condition_variable& g_work = *new std::condition_variable;
bool g_closing = false;
bool g_asleep = false;
// Device buffers of silence mixed since the last sound. A short tail of
// them lets the last sound leave the device, and a key's echo that follows
// at once finds it still running.
int g_silentBuffers = 0;
constexpr int kTailBuffers = 26;  // about 150 ms
std::atomic<int> g_watch{static_cast<int>(Watch::None)};
std::atomic<uint64_t> g_silenced{0};
std::atomic<uint64_t> g_firstLoud{0};
bool g_resetMixed = false;  // a reset since the last buffer
std::vector<int16_t> g_loop;
size_t g_loopPos = 0;
int g_beepLeft = 0;
uint32_t g_beepPhase = 0;
std::deque<Block> g_queue;
std::vector<Block> g_done;
std::atomic<uint64_t> g_blockStart{0};
std::atomic<uint64_t> g_callbacks{0};

bool g_waveOpen = false;
plat::WaveFormat g_format;

struct Lock {
  std::lock_guard<std::mutex> guard{g_mutex};
};

bool Sounding() { return !g_loop.empty() || g_beepLeft > 0 || !g_queue.empty(); }

// Called with g_mutex held whenever a sound is queued.
void Rouse() {
  g_silentBuffers = 0;
  if (g_asleep) g_work.notify_one();
}

void Wake() {
  SDL_Event e{};
  e.type = g_wakeEvent;
  SDL_PushEvent(&e);
}

int16_t Clamp(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

void Mix(void*, Uint8* stream, int len) {
  const int n = len / 2;
  std::unique_lock<std::mutex> lock(g_mutex);
  if (!Sounding() && ++g_silentBuffers > kTailBuffers) {
    // Nothing to sound: the device thread waits here for the next sound
    // instead of feeding silence 172 times a second.
    g_asleep = true;
    g_work.wait(lock, [] { return g_closing || Sounding(); });
    g_asleep = false;
    g_silentBuffers = 0;
  }
  int32_t acc[kDeviceSamples * 4];
  int32_t* mix = acc;
  std::vector<int32_t> big;
  if (n > static_cast<int>(std::size(acc))) {
    big.assign(static_cast<size_t>(n), 0);
    mix = big.data();
  } else {
    std::fill(acc, acc + n, 0);
  }
  if (!g_loop.empty()) {
    for (int i = 0; i < n; ++i) {
      mix[i] += g_loop[g_loopPos];
      if (++g_loopPos == g_loop.size()) g_loopPos = 0;
    }
  }
  // The beep: a soft 880 Hz square for about 120 ms.
  for (int i = 0; i < n && g_beepLeft > 0; ++i, --g_beepLeft) {
    mix[i] += ((g_beepPhase++ / (kDeviceRate / 1760)) & 1) ? 6000 : -6000;
  }
  bool finished = false;
  int at = 0;
  while (at < n && !g_queue.empty()) {
    Block& b = g_queue.front();
    if (b.pos == 0) g_blockStart = SDL_GetPerformanceCounter();
    size_t take = std::min(b.samples.size() - b.pos, static_cast<size_t>(n - at));
    for (size_t i = 0; i < take; ++i) mix[at + static_cast<int>(i)] += b.samples[b.pos + i];
    b.pos += take;
    at += static_cast<int>(take);
    if (b.pos >= b.samples.size()) {
      g_done.push_back(std::move(b));
      g_queue.pop_front();
      finished = true;
    }
  }
  auto* out = reinterpret_cast<int16_t*>(stream);
  for (int i = 0; i < n; ++i) out[i] = Clamp(mix[i]);
  if (g_watch != static_cast<int>(Watch::None)) {
    const uint64_t now = SDL_GetPerformanceCounter();
    if (g_resetMixed && g_watch == static_cast<int>(Watch::Reset)) {
      g_silenced = now;
      g_watch = static_cast<int>(Watch::Loud);
    }
    for (int i = 0; i < n && g_watch == static_cast<int>(Watch::Loud); ++i) {
      if (std::abs(static_cast<int>(out[i])) > kLoudLevel) {
        g_firstLoud = now + SDL_GetPerformanceFrequency() * static_cast<uint64_t>(i) / kDeviceRate;
        g_watch = static_cast<int>(Watch::None);
      }
    }
  }
  g_resetMixed = false;
  ++g_callbacks;
  if (finished) Wake();
}

float Sample(const uint8_t* p, int bits) {
  if (bits == 8) return (static_cast<int>(p[0]) - 128) / 128.0f;
  int16_t v = static_cast<int16_t>(plat::Le16(p));
  return v / 32768.0f;
}

}  // namespace

std::vector<int16_t> Convert(const uint8_t* data, size_t size, const plat::WaveFormat& f,
                             int outRate, Upsample how) {
  std::vector<int16_t> result;
  const int bytes = f.bitsPerSample / 8;
  const int frameBytes = bytes * f.channels;
  if (!data || frameBytes <= 0 || f.samplesPerSec == 0 || outRate <= 0) return result;
  const size_t frames = size / static_cast<size_t>(frameBytes);
  std::vector<float> mono(frames);
  for (size_t i = 0; i < frames; ++i) {
    const uint8_t* p = data + i * frameBytes;
    float s = Sample(p, f.bitsPerSample);
    if (f.channels == 2) s = (s + Sample(p + bytes, f.bitsPerSample)) * 0.5f;
    mono[i] = s;
  }
  auto toInt = [](float s) { return Clamp(static_cast<int32_t>(std::lround(s * 32768.0f))); };
  if (static_cast<uint32_t>(outRate) == f.samplesPerSec ||
      (how == Upsample::Hold && static_cast<uint32_t>(outRate) % f.samplesPerSec == 0)) {
    const size_t factor = static_cast<uint32_t>(outRate) / f.samplesPerSec;
    result.reserve(frames * factor);
    for (float s : mono) result.insert(result.end(), factor, toInt(s));
    return result;
  }
  if (frames == 0) return result;
  const double ratio = static_cast<double>(outRate) / f.samplesPerSec;
  std::vector<float> out(static_cast<size_t>(std::ceil(frames * ratio)) + 16);
  size_t done = 0;
  soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  soxr_quality_spec_t q = soxr_quality_spec(SOXR_HQ, 0);
  soxr_error_t err = soxr_oneshot(f.samplesPerSec, outRate, 1, mono.data(), frames, nullptr,
                                  out.data(), out.size(), &done, &io, &q, nullptr);
  if (err) {
    std::fprintf(stderr, "teclora: a conversão do som falhou: %s\n", err);
    return result;
  }
  result.reserve(done);
  for (size_t i = 0; i < done; ++i) result.push_back(toInt(out[i]));
  return result;
}

// What the sound libraries print on standard error while the device opens
// goes to a scratch file: when no device opens, our own line says so and
// their lines of noise are dropped; when one opens, they are passed on.
struct StderrCapture {
  int saved = -1;
  std::FILE* scratch = nullptr;
};

StderrCapture CaptureStderr() {
  StderrCapture c;
  std::fflush(stderr);
  c.scratch = std::tmpfile();
  if (!c.scratch) return c;
  c.saved = dup(2);
  if (c.saved < 0 || dup2(fileno(c.scratch), 2) < 0) {
    if (c.saved >= 0) close(c.saved);
    c.saved = -1;
    std::fclose(c.scratch);
    c.scratch = nullptr;
  }
  return c;
}

void ReleaseStderr(StderrCapture& c, bool passOn) {
  if (!c.scratch) return;
  std::fflush(stderr);
  dup2(c.saved, 2);
  close(c.saved);
  if (passOn) {
    std::rewind(c.scratch);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, c.scratch)) > 0) std::fwrite(buf, 1, n, stderr);
  }
  std::fclose(c.scratch);
  c.scratch = nullptr;
}

bool Open() {
  if (g_device) return true;
  if (!g_wakeEvent) g_wakeEvent = SDL_RegisterEvents(1);
  StderrCapture noise = CaptureStderr();
  std::string why;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    why = SDL_GetError();
  } else {
    SDL_AudioSpec want{}, have{};
    want.freq = kDeviceRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = kDeviceSamples;
    want.callback = Mix;
    g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!g_device) {
      why = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  ReleaseStderr(noise, g_device != 0);
  if (!g_device) {
    std::string tried;
    const char* env = std::getenv("SDL_AUDIODRIVER");
    if (env && *env) {
      tried = env;
    } else {
      for (int i = 0; i < SDL_GetNumAudioDrivers(); ++i) {
        std::string name = SDL_GetAudioDriver(i);
        if (name == "disk" || name == "dummy") continue;  // never chosen on their own
        tried += (tried.empty() ? "" : ", ") + name;
      }
    }
    std::fprintf(stderr, "teclora: nenhum dispositivo de som pôde ser aberto (drivers de som tentados: %s): %s; "
                 "o programa segue sem som\n", tried.empty() ? "nenhum" : tried.c_str(), why.c_str());
    return false;
  }
  SDL_PauseAudioDevice(g_device, 0);
  return true;
}

void Close() {
  if (!g_device) return;
  {
    Lock lock;
    g_closing = true;
    g_work.notify_one();
  }
  SDL_CloseAudioDevice(g_device);  // joins the device thread
  g_device = 0;
  g_closing = false;
  g_silentBuffers = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  g_loop.clear();
  g_queue.clear();
  g_done.clear();
  g_waveOpen = false;
}

bool Available() { return g_device != 0; }
void WakeMainThread() {
  if (g_wakeEvent) Wake();
}

bool PlayLoop(const uint8_t* wave, size_t size) {
  if (!g_device) return false;
  plat::WaveImage img;
  if (!plat::ParseWaveImage(wave, size, img)) {
    StopLoop();
    return false;
  }
  std::vector<int16_t> loop = Convert(img.data, img.size, img.format, kDeviceRate, Upsample::Hold);
  Lock lock;
  g_loop.swap(loop);
  g_loopPos = 0;
  Rouse();
  return !g_loop.empty();
}

void StopLoop() {
  std::vector<int16_t> old;
  {
    Lock lock;
    old.swap(g_loop);
    g_loopPos = 0;
  }
}

void Beep() {
  if (!g_device) return;
  Lock lock;
  g_beepLeft = kDeviceRate * 12 / 100;
  g_beepPhase = 0;
  Rouse();
}

unsigned WaveOpen(const plat::WaveFormat& format) {
  if (!g_device) return plat::WaveNoDriver;
  g_format = format;
  g_waveOpen = true;
  return plat::WaveOk;
}

unsigned WaveWrite(plat::WaveHeader* h) {
  if (!g_waveOpen) return plat::WaveInvalidHandle;
  Block b;
  b.header = h;
  b.samples = Convert(h->data, h->bufferLength, g_format, kDeviceRate);
  Lock lock;
  g_queue.push_back(std::move(b));
  Rouse();
  return plat::WaveOk;
}

unsigned WaveReset() {
  if (!g_waveOpen) return plat::WaveInvalidHandle;
  {
    Lock lock;
    for (Block& b : g_queue) g_done.push_back(std::move(b));
    g_queue.clear();
    g_resetMixed = true;
  }
  DeliverDone();
  return plat::WaveOk;
}

unsigned WaveClose() {
  if (!g_waveOpen) return plat::WaveInvalidHandle;
  {
    Lock lock;
    if (!g_queue.empty()) return plat::WaveStillPlaying;
  }
  DeliverDone();
  g_waveOpen = false;
  return plat::WaveOk;
}

void DeliverDone() {
  std::vector<Block> done;
  {
    Lock lock;
    if (g_done.empty()) return;
    done.swap(g_done);
  }
  for (Block& b : done) plat::WaveBlockDone(b.header);
}

uint64_t LastBlockStartCounter() { return g_blockStart; }

void WatchFor(Watch what) {
  g_silenced = 0;
  g_firstLoud = 0;
  g_watch = static_cast<int>(what);
}
uint64_t SilencedCounter() { return g_silenced; }
uint64_t FirstLoudCounter() { return g_firstLoud; }

bool Asleep() {
  Lock lock;
  return g_asleep;
}
uint64_t CallbackCount() { return g_callbacks; }

}  // namespace sdlaudio
