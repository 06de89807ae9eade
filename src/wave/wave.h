// SPDX-License-Identifier: GPL-3.0-or-later
// Wave playback on the wave-out device: files, images in memory, four
// rotating blocks, stop on a key, the fast rate and period cutting.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// A wave image in memory: a 44-byte RIFF/WAVE header, then the samples.
using TWaveBuffer = std::vector<uint8_t>;

constexpr uint32_t WaveBlockSize = 65534;   // bytes of one device block
constexpr uint32_t WaveShortPiece = 65278;  // piece taken when 65535..65789 bytes remain
constexpr uint32_t WaveMinimumBlock = 256;  // shortest length handed to the device
constexpr int WaveBlockCount = 4;

int PlayWaveFile(const std::string& path);  // 0, -1, or the device error
void PlayWaveBuffer(const TWaveBuffer& buffer);
void PlayWaveBuffer(const uint8_t* image, size_t size);
unsigned PlaySamples(const uint8_t* samples, uint32_t length, uint32_t rate, int bits, int channels);
bool WaveBusy();
void StopWave();
// The caller makes the buffer 44 + dataSize bytes long.
void FillWaveHeader(uint8_t* buffer, uint32_t dataSize, uint32_t rate, int bits, int channels);
int CompressSpeech(uint8_t* block, int n, int bits, uint32_t rate);

// The format and the sample bytes of a wave image. A data chunk that claims
// more bytes than the image holds is cut to the image (clamped is then set).
struct TWaveChunks {
  uint32_t rate = 0;
  int bits = 0;
  int channels = 0;
  size_t dataOffset = 0;
  uint32_t dataSize = 0;
  bool clamped = false;
};
// "RIFF" at 0, "fmt " at 12, chunks after the format body skipped up to
// "data" (plat::ParseWaveImage). False for anything else, or a format we
// cannot play.
bool FindWaveChunks(const uint8_t* image, size_t size, TWaveChunks& found);

// Size of the next piece read from a data chunk with this many bytes left.
uint32_t WavePieceSize(uint32_t remaining);
// Fills a device block from a piece the way QueueWaveBlock does: short
// pieces padded with the format's silence, the last 8-bit mono byte set to
// 128 (against a click at the block's end). Returns the length for the device.
uint32_t FillWaveBlock(uint8_t* block, const uint8_t* piece, uint32_t n, int bits, int channels);

// Files named in settings may be written the Windows way; every wave and
// word file is opened through here so they resolve on this machine.
std::FILE* OpenDataFile(const std::string& path);
bool DataFileExists(const std::string& path);

// Runs in the console window's procedure for message 957.
void WaveDoneHandler(plat::WindowHandle window, uintptr_t wParam, intptr_t lParam);
int WaveBlocksQueued();
bool WaveDeviceOpen();

namespace wave {

struct TState {
  bool FastRateOn = false;   // every wave at 1.5 times its rate
  bool PeriodCutOn = false;  // every other pitch period of mono speech dropped
  // Called when the device has handed back its last queued block, so a
  // voice that plays through wave playback learns that its sound has ended.
  void (*WaveIdleProc)() = nullptr;
  plat::WaveOut Device = 0;
  // The format the device is (or will be) opened with.
  uint32_t CurrentRate = 11025;
  int CurrentBits = 8;
  int CurrentChannels = 1;
  plat::WaveHeader BlockHeaders[WaveBlockCount] = {};
  // Which blocks the device holds, so a late or repeated notification never
  // releases a block twice.
  bool BlockInDevice[WaveBlockCount] = {};
  int LastBlock = 0;
  int BlocksQueued = 0;
};
extern TState State;
// Forgets the device without closing it (StopWave closes it).
void Reset();

}  // namespace wave
