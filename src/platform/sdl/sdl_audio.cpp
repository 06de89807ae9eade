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

// The module's state, one record.
struct TState {
  SDL_AudioDeviceID device = 0;
  // Registered once for the process and kept across a close: the main
  // thread's event wait knows it.
  uint32_t wakeEvent = 0;

  // From here to the atomics: shared with the audio thread and guarded by
  // mutex, not by SDL's device lock: the device thread sleeps inside the callback
  // while nothing sounds, holding SDL's lock all that time.
  std::mutex mutex;
  std::condition_variable work;
  bool closing = false;
  bool asleep = false;
  // Device buffers of silence mixed since the last sound. A short tail of
  // them lets the last sound leave the device, and a key's echo that follows
  // at once finds it still running.
  int silentBuffers = 0;
  bool resetMixed = false;  // a reset since the last buffer
  std::vector<int16_t> loop;
  size_t loopPos = 0;
  int beepLeft = 0;
  uint32_t beepPhase = 0;
  std::deque<Block> queue;
  std::vector<Block> done;

  // Shared with the audio thread too, read and written without the lock.
  std::atomic<int> watch{static_cast<int>(Watch::None)};
  std::atomic<uint64_t> silenced{0};
  std::atomic<uint64_t> firstLoud{0};
  std::atomic<uint64_t> blockStart{0};
  std::atomic<uint64_t> callbacks{0};

  // Main thread only.
  bool waveOpen = false;
  plat::WaveFormat format;
};
// Never destroyed: a program may end with the device still open and its
// thread asleep on its condition variable, and destroying a condition
// variable something waits on blocks the exit for ever.
TState& S = *new TState;

constexpr int kTailBuffers = 26;  // about 150 ms

struct Lock {
  std::lock_guard<std::mutex> guard{S.mutex};
};

// Back to the start-up state once the device is closed and its thread
// joined; the event number stays registered. Field by field, as the mutex
// and the atomics cannot be assigned.
void Reset() {
  S.device = 0;
  {
    Lock lock;
    S.closing = false;
    S.asleep = false;
    S.silentBuffers = 0;
    S.resetMixed = false;
    S.loop.clear();
    S.loopPos = 0;
    S.beepLeft = 0;
    S.beepPhase = 0;
    S.queue.clear();
    S.done.clear();
  }
  S.watch = static_cast<int>(Watch::None);
  S.silenced = 0;
  S.firstLoud = 0;
  S.blockStart = 0;
  S.callbacks = 0;
  S.waveOpen = false;
  S.format = plat::WaveFormat();
}

bool Sounding() { return !S.loop.empty() || S.beepLeft > 0 || !S.queue.empty(); }

// Called with the lock held whenever a sound is queued.
void Rouse() {
  S.silentBuffers = 0;
  if (S.asleep) S.work.notify_one();
}

void Wake() {
  SDL_Event e{};
  e.type = S.wakeEvent;
  SDL_PushEvent(&e);
}

int16_t Clamp(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

void Mix(void*, Uint8* stream, int len) {
  const int n = len / 2;
  std::unique_lock<std::mutex> lock(S.mutex);
  if (!Sounding() && ++S.silentBuffers > kTailBuffers) {
    // Nothing to sound: the device thread waits here for the next sound
    // instead of feeding silence 172 times a second.
    S.asleep = true;
    S.work.wait(lock, [] { return S.closing || Sounding(); });
    S.asleep = false;
    S.silentBuffers = 0;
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
  if (!S.loop.empty()) {
    for (int i = 0; i < n; ++i) {
      mix[i] += S.loop[S.loopPos];
      if (++S.loopPos == S.loop.size()) S.loopPos = 0;
    }
  }
  // The beep: a soft 880 Hz square for about 120 ms.
  for (int i = 0; i < n && S.beepLeft > 0; ++i, --S.beepLeft) {
    mix[i] += ((S.beepPhase++ / (kDeviceRate / 1760)) & 1) ? 6000 : -6000;
  }
  bool finished = false;
  int at = 0;
  while (at < n && !S.queue.empty()) {
    Block& b = S.queue.front();
    if (b.pos == 0) S.blockStart = SDL_GetPerformanceCounter();
    size_t take = std::min(b.samples.size() - b.pos, static_cast<size_t>(n - at));
    for (size_t i = 0; i < take; ++i) mix[at + static_cast<int>(i)] += b.samples[b.pos + i];
    b.pos += take;
    at += static_cast<int>(take);
    if (b.pos >= b.samples.size()) {
      S.done.push_back(std::move(b));
      S.queue.pop_front();
      finished = true;
    }
  }
  auto* out = reinterpret_cast<int16_t*>(stream);
  for (int i = 0; i < n; ++i) out[i] = Clamp(mix[i]);
  if (S.watch != static_cast<int>(Watch::None)) {
    const uint64_t now = SDL_GetPerformanceCounter();
    if (S.resetMixed && S.watch == static_cast<int>(Watch::Reset)) {
      S.silenced = now;
      S.watch = static_cast<int>(Watch::Loud);
    }
    for (int i = 0; i < n && S.watch == static_cast<int>(Watch::Loud); ++i) {
      if (std::abs(static_cast<int>(out[i])) > kLoudLevel) {
        S.firstLoud = now + SDL_GetPerformanceFrequency() * static_cast<uint64_t>(i) / kDeviceRate;
        S.watch = static_cast<int>(Watch::None);
      }
    }
  }
  S.resetMixed = false;
  ++S.callbacks;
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
  if (S.device) return true;
  if (!S.wakeEvent) S.wakeEvent = SDL_RegisterEvents(1);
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
    S.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!S.device) {
      why = SDL_GetError();
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }
  ReleaseStderr(noise, S.device != 0);
  if (!S.device) {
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
  // The device thread starts asleep: the first sound queued is mixed at
  // once instead of at the next buffer of silence.
  {
    Lock lock;
    S.silentBuffers = kTailBuffers;
  }
  SDL_PauseAudioDevice(S.device, 0);
  return true;
}

void Close() {
  if (!S.device) return;
  {
    Lock lock;
    S.closing = true;
    S.work.notify_one();
  }
  SDL_CloseAudioDevice(S.device);  // joins the device thread
  Reset();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool Available() { return S.device != 0; }
void WakeMainThread() {
  if (S.wakeEvent) Wake();
}

bool PlayLoop(const uint8_t* wave, size_t size) {
  if (!S.device) return false;
  plat::WaveImage img;
  if (!plat::ParseWaveImage(wave, size, img)) {
    StopLoop();
    return false;
  }
  std::vector<int16_t> loop = Convert(img.data, img.size, img.format, kDeviceRate, Upsample::Hold);
  Lock lock;
  S.loop.swap(loop);
  S.loopPos = 0;
  Rouse();
  return !S.loop.empty();
}

void StopLoop() {
  std::vector<int16_t> old;
  {
    Lock lock;
    old.swap(S.loop);
    S.loopPos = 0;
  }
}

void Beep() {
  if (!S.device) return;
  Lock lock;
  S.beepLeft = kDeviceRate * 12 / 100;
  S.beepPhase = 0;
  Rouse();
}

unsigned WaveOpen(const plat::WaveFormat& format) {
  if (!S.device) return plat::WaveNoDriver;
  S.format = format;
  S.waveOpen = true;
  return plat::WaveOk;
}

unsigned WaveWrite(plat::WaveHeader* h) {
  if (!S.waveOpen) return plat::WaveInvalidHandle;
  Block b;
  b.header = h;
  b.samples = Convert(h->data, h->bufferLength, S.format, kDeviceRate);
  Lock lock;
  S.queue.push_back(std::move(b));
  Rouse();
  return plat::WaveOk;
}

unsigned WaveReset() {
  if (!S.waveOpen) return plat::WaveInvalidHandle;
  {
    Lock lock;
    for (Block& b : S.queue) S.done.push_back(std::move(b));
    S.queue.clear();
    S.resetMixed = true;
  }
  DeliverDone();
  return plat::WaveOk;
}

unsigned WaveClose() {
  if (!S.waveOpen) return plat::WaveInvalidHandle;
  {
    Lock lock;
    if (!S.queue.empty()) return plat::WaveStillPlaying;
  }
  DeliverDone();
  S.waveOpen = false;
  return plat::WaveOk;
}

void DeliverDone() {
  std::vector<Block> done;
  {
    Lock lock;
    if (S.done.empty()) return;
    done.swap(S.done);
  }
  for (Block& b : done) plat::WaveBlockDone(b.header);
}

uint64_t LastBlockStartCounter() { return S.blockStart; }

void WatchFor(Watch what) {
  S.silenced = 0;
  S.firstLoud = 0;
  S.watch = static_cast<int>(what);
}
uint64_t SilencedCounter() { return S.silenced; }
uint64_t FirstLoudCounter() { return S.firstLoud; }

bool Asleep() {
  Lock lock;
  return S.asleep;
}
uint64_t CallbackCount() { return S.callbacks; }

}  // namespace sdlaudio
