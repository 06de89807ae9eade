// SPDX-License-Identifier: GPL-3.0-or-later
// Sound of the desktop backend: one SDL audio device that mixes the looping
// tone, a short beep and the wave-out queue. The device stays open for the
// whole program so that a sound starts within one device buffer (256
// samples) and a reset is silent within the next one; once nothing has
// sounded for about 150 ms its thread sleeps until the next sound is queued.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sdlaudio {

constexpr int kDeviceRate = 44100;
constexpr int kDeviceSamples = 256;

// Opens the device. False when there is none; the reason and the drivers
// tried are then written once to standard error and every sound is silent.
bool Open();
// Stops the device thread and closes the audio subsystem.
void Close();
bool Available();
// Ends the main thread's wait for events (callable from any thread).
void WakeMainThread();

bool PlayLoop(const uint8_t* wave, size_t size);
void StopLoop();
void Beep();

unsigned WaveOpen(const plat::WaveFormat& format);
unsigned WaveWrite(plat::WaveHeader* h);
unsigned WaveReset();
unsigned WaveClose();
// Main thread: hands the blocks that have finished sounding back through
// plat::WaveBlockDone, in the order they were written.
void DeliverDone();


// PCM samples in the given format as mono 16-bit samples at outRate.
// Speech goes through the resampler, whose low-pass keeps the mirror images
// of an 11025 Hz voice out of the upper band (they make it sound harsh).
// Hold repeats samples instead, for rates that divide outRate: the tone
// keeps its square edges and its exact loop length.
enum class Upsample { Filter, Hold };
std::vector<int16_t> Convert(const uint8_t* data, size_t size, const plat::WaveFormat& format,
                             int outRate, Upsample how = Upsample::Filter);

// For the latency benchmark: the performance counter at which the device
// took the first sample of the most recently started block (0 before any).
uint64_t LastBlockStartCounter();
// Device buffers mixed so far.
uint64_t CallbackCount();
// True while the device thread sleeps because nothing sounds.
bool Asleep();
// Samples above this level are sound, not silence.
constexpr int kLoudLevel = 128;
// For the latency benchmark, performance counters of what the device mixed:
// Watch::Loud waits for the first loud sample (FirstLoudCounter: when its
// buffer was mixed plus its place in the buffer); Watch::Reset first for
// the first buffer mixed after a reset (SilencedCounter: the cut sound is
// gone), then for the first loud sample. 0 until seen.
enum class Watch { None, Reset, Loud };
void WatchFor(Watch what);
uint64_t SilencedCounter();
uint64_t FirstLoudCounter();

}  // namespace sdlaudio
