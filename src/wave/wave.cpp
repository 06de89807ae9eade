// SPDX-License-Identifier: GPL-3.0-or-later
// Wave playback: one wave-out device fed through four rotating blocks that
// are allocated once and reused for the whole run.
#include "wave/wave.h"

#include "console/keyboard.h"
#include "console/screen.h"
#include "console/tones.h"
#include "console/window.h"
#include "platform/wave_image.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace wave {

TState State;

void Reset() { State = TState{}; }

}  // namespace wave

using wave::State;

namespace {

// Memory, not state: allocated once, what it holds matters only while a
// block or a piece is being played.
uint8_t BlockSamples[WaveBlockCount][WaveBlockSize];
uint8_t ReadBuffer[WaveBlockSize];
// Period cutting rewrites samples in place; the caller's data stays intact.
uint8_t CutBuffer[WaveBlockSize];

void WaitWhileWaveBusy() {
  while (WaveBusy()) plat::WaitMessage();
}

unsigned OpenWaveDevice() {
  if (State.Device != 0) return plat::WaveOk;
  plat::WaveFormat format;
  format.formatTag = 1;
  format.channels = static_cast<uint16_t>(State.CurrentChannels);
  format.samplesPerSec = State.CurrentRate;
  format.bitsPerSample = static_cast<uint16_t>(State.CurrentBits);
  format.blockAlign = static_cast<uint16_t>(State.CurrentChannels * (State.CurrentBits / 8));
  format.avgBytesPerSec = format.blockAlign * State.CurrentRate;
  // Finished blocks come back as messages to the console window, so it
  // must exist before the device is told about it.
  EnsureConsoleWindow();
  InstallWaveDoneHandler(WaveDoneHandler);
  unsigned result = plat::WaveOutOpen(State.Device, format, window::State.ConsoleWindow);
  for (int tries = 1; result == plat::WaveAllocated && tries < 100; ++tries) {
    Pause(100);
    result = plat::WaveOutOpen(State.Device, format, window::State.ConsoleWindow);
  }
  if (result != plat::WaveOk) State.Device = 0;
  return result;
}

unsigned SetWaveFormat(uint32_t rate, int bits, int channels) {
  if (rate != State.CurrentRate || bits != State.CurrentBits || channels != State.CurrentChannels) {
    // Once idle, WaveBusy has closed the device of the old format.
    WaitWhileWaveBusy();
    State.CurrentRate = rate;
    State.CurrentBits = bits;
    State.CurrentChannels = channels;
  }
  return OpenWaveDevice();
}

bool QueueWaveBlock(const uint8_t* piece, uint32_t n) {
  for (int tries = 0; State.BlocksQueued >= WaveBlockCount && tries < 40; ++tries) {
    PumpMessages();
    Pause(50);
  }
  if (State.BlocksQueued >= WaveBlockCount || State.Device == 0) return false;
  ++State.BlocksQueued;
  const int previous = State.LastBlock;
  int number = State.LastBlock % WaveBlockCount + 1;
  State.LastBlock = number;
  int i = number - 1;
  uint32_t length = FillWaveBlock(BlockSamples[i], piece, n, State.CurrentBits, State.CurrentChannels);
  plat::WaveHeader& h = State.BlockHeaders[i];
  h = plat::WaveHeader{};
  h.data = BlockSamples[i];
  h.bufferLength = length;
  h.user = static_cast<uintptr_t>(number);
  // A block the device did not take must come round again next: the one
  // after it may still be in the device.
  if (plat::WaveOutPrepareHeader(State.Device, &h) != plat::WaveOk) {
    --State.BlocksQueued;
    State.LastBlock = previous;
    return false;
  }
  State.BlockInDevice[i] = true;
  if (plat::WaveOutWrite(State.Device, &h) != plat::WaveOk) {
    // The device will never return it: release it here or the count
    // would keep playback busy for ever.
    State.BlockInDevice[i] = false;
    plat::WaveOutUnprepareHeader(State.Device, &h);
    --State.BlocksQueued;
    State.LastBlock = previous;
    return false;
  }
  return true;
}

// Chunks before the samples are read whole and parsed as an image; a file
// whose data chunk begins further in is no wave of ours.
constexpr size_t WaveHeadLimit = 1 << 20;

// The player's rules on top of the parser's: the fmt chunk right after the
// RIFF header, and a data chunk cut short breaks the file as a whole (none
// of it is played). The samples are read piece by piece as they play.
int PlayWaveStream(std::FILE* f) {
  if (std::fseek(f, 0, SEEK_END) != 0) return -1;
  const long end = std::ftell(f);
  if (end < 0 || std::fseek(f, 0, SEEK_SET) != 0) return -1;
  const uint64_t fileSize = static_cast<uint64_t>(end);
  std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(fileSize, WaveHeadLimit)));
  if (std::fread(head.data(), 1, head.size(), f) != head.size()) return -1;
  plat::WaveImage w;
  if (!plat::ParseWaveImage(head.data(), head.size(), w) || !w.formatFirst) return -1;
  if (w.dataOffset + static_cast<uint64_t>(w.declared) > fileSize) return -1;
  if (std::fseek(f, static_cast<long>(w.dataOffset), SEEK_SET) != 0) return -1;
  uint32_t remaining = w.declared;
  while (remaining > 0) {
    uint32_t piece = WavePieceSize(remaining);
    size_t got = std::fread(ReadBuffer, 1, piece, f);
    if (got == 0) return -1;
    unsigned r = PlaySamples(ReadBuffer, static_cast<uint32_t>(got), w.format.samplesPerSec,
                             w.format.bitsPerSample, w.format.channels);
    if (r != 0) return static_cast<int>(r);
    remaining -= static_cast<uint32_t>(got);
    if (KeyAvailable()) break;
  }
  return 0;
}

}  // namespace

std::FILE* OpenDataFile(const std::string& path) {
  if (path.empty()) return nullptr;
  // A folder or a pipe under a wave's name is no wave.
  return plat::OpenRegularFile(plat::MapPath(path));
}

bool DataFileExists(const std::string& path) {
  std::FILE* f = OpenDataFile(path);
  if (!f) return false;
  std::fclose(f);
  return true;
}

void FillWaveHeader(uint8_t* buffer, uint32_t dataSize, uint32_t rate, int bits, int channels) {
  plat::WaveFormat f = plat::PcmWaveFormat(rate, bits, channels);
  // Playback computes its own alignment and never reads this field.
  f.blockAlign = 1;
  plat::WriteWaveHeader(buffer, f, dataSize);
}

// The image player's rules: the fmt chunk right after the RIFF header; a
// data chunk that claims more than the image holds plays what is there.
bool FindWaveChunks(const uint8_t* image, size_t size, TWaveChunks& found) {
  found = TWaveChunks{};
  plat::WaveImage w;
  if (!plat::ParseWaveImage(image, size, w) || !w.formatFirst) return false;
  found.rate = w.format.samplesPerSec;
  found.bits = w.format.bitsPerSample;
  found.channels = w.format.channels;
  found.dataOffset = w.dataOffset;
  found.dataSize = static_cast<uint32_t>(w.bytes);
  found.clamped = w.clamped;
  return true;
}

uint32_t WavePieceSize(uint32_t remaining) {
  if (remaining >= 65535 && remaining <= 65789) return WaveShortPiece;
  return std::min(remaining, WaveBlockSize);
}

uint32_t FillWaveBlock(uint8_t* block, const uint8_t* piece, uint32_t n, int bits, int channels) {
  n = std::min(n, WaveBlockSize);
  const bool eightMono = bits == 8 && channels == 1;
  if (n < WaveMinimumBlock) std::memset(block + n, bits == 8 ? 128 : 0, WaveMinimumBlock - n);
  if (n > 0) std::memcpy(block, piece, n);
  if (eightMono && n > 0 && n != WaveBlockSize) block[n - 1] = 128;
  return std::max(n, WaveMinimumBlock);
}

int PlayWaveFile(const std::string& path) {
  if (KeyAvailable()) return 0;
  std::FILE* f = OpenDataFile(path);
  if (!f) return -1;
  int result = PlayWaveStream(f);
  std::fclose(f);
  WaitWhileWaveBusy();
  return result;
}

void PlayWaveBuffer(const uint8_t* image, size_t size) {
  TWaveChunks w;
  if (!FindWaveChunks(image, size, w)) return;
  PlaySamples(image + w.dataOffset, w.dataSize, w.rate, w.bits, w.channels);
}

void PlayWaveBuffer(const TWaveBuffer& buffer) { PlayWaveBuffer(buffer.data(), buffer.size()); }

unsigned PlaySamples(const uint8_t* samples, uint32_t length, uint32_t rate, int bits, int channels) {
  if (State.FastRateOn) rate = static_cast<uint32_t>(static_cast<uint64_t>(rate) * 3 / 2);
  const bool cut = State.PeriodCutOn && channels == 1;
  unsigned r = (cut && bits == 16) ? SetWaveFormat(rate, 8, 1) : SetWaveFormat(rate, bits, channels);
  if (r != 0) return r;
  while (length > 0) {
    // All blocks are out: sleep until the device hands one back (or a key
    // comes), both of which arrive as messages.
    while (State.BlocksQueued >= WaveBlockCount) {
      if (KeyAvailable()) {
        StopWave();
        return 0;
      }
      if (State.BlocksQueued >= WaveBlockCount) plat::WaitMessage();
    }
    if (KeyAvailable()) {
      StopWave();
      return 0;
    }
    uint32_t n = std::min(length, WaveBlockSize);
    if (cut) {
      std::memcpy(CutBuffer, samples, n);
      int m = CompressSpeech(CutBuffer, static_cast<int>(n), bits, rate);
      QueueWaveBlock(CutBuffer, static_cast<uint32_t>(m));
    } else {
      QueueWaveBlock(samples, n);
    }
    samples += n;
    length -= n;
  }
  return 0;
}

void WaveDoneHandler(plat::WindowHandle, uintptr_t, intptr_t lParam) {
  auto* h = reinterpret_cast<plat::WaveHeader*>(lParam);
  if (!h) return;
  int i = static_cast<int>(h - State.BlockHeaders);
  if (i < 0 || i >= WaveBlockCount || h != &State.BlockHeaders[i] || !State.BlockInDevice[i]) return;
  unsigned r = State.Device != 0 ? plat::WaveOutUnprepareHeader(State.Device, h) : plat::WaveOk;
  if (r != plat::WaveOk) {
    switch (r) {
      case 5: ConsoleWrite("Specified device handle is invalid."); break;
      case 6: ConsoleWrite("No device driver is present."); break;
      case 7: ConsoleWrite("Unable to allocate or lock memory."); break;
      case 33: ConsoleWrite("The data block pointed to by the pwh parameter is still in queue"); break;
      default: break;
    }
    char line[256];
    ReadInputLine(line, sizeof line);
  }
  State.BlockInDevice[i] = false;
  if (State.BlocksQueued > 0) --State.BlocksQueued;
  if (State.BlocksQueued == 0 && State.WaveIdleProc) State.WaveIdleProc();
}

bool WaveBusy() {
  PumpMessages();
  if (KeyAvailable() || State.BlocksQueued == 0) StopWave();
  return State.BlocksQueued > 0;
}

void StopWave() {
  if (State.Device == 0) return;
  if (State.BlocksQueued > 0) plat::WaveOutReset(State.Device);
  // Every backend hands the blocks back within the reset; their
  // notifications are taken here, and nothing is waited for after them.
  PumpMessages();
  plat::WaveOutClose(State.Device);
  PumpMessages();
  State.Device = 0;
  // Whatever the device did not hand back is ours again: a block it lost
  // must not keep playback busy for ever.
  for (bool& held : State.BlockInDevice) held = false;
  State.BlocksQueued = 0;
}

int WaveBlocksQueued() { return State.BlocksQueued; }
bool WaveDeviceOpen() { return State.Device != 0; }

namespace {

int Peak(const uint8_t* s, int from, int to) {
  int best = from;
  for (int i = from + 1; i <= to; ++i)
    if (s[i] > s[best]) best = i;
  return best;
}

}  // namespace

int CompressSpeech(uint8_t* block, int n, int bits, uint32_t rate) {
  if (n <= 0) return 0;
  if (bits == 16) {
    n /= 2;
    for (int i = 0; i < n; ++i) block[i] = static_cast<uint8_t>(block[2 * i + 1] ^ 0x80);
  }
  if (n < 1000) return n;
  const bool low = rate == 11025;
  const int S = low ? 200 : 800, D = low ? 80 : 320, W = low ? 50 : 200;
  // At the higher rates the first window reaches past sample 1000; a block
  // too short for it is left whole.
  if (S + D + W >= n) return n;
  int p = Peak(block, S, S + D + W);
  int write = p, read = p;
  while (read < n - 2 * (D + W)) {
    int h = Peak(block, read + D, read + D + W);
    int q = Peak(block, h + D, h + D + W);
    int count = q - h + 1;
    std::memmove(block + write, block + h, static_cast<size_t>(count));
    write += count;
    read = q;
  }
  while (read < n && std::abs(static_cast<int>(block[write]) - 128) > 20) {
    block[write] = block[read];
    ++write;
    ++read;
  }
  return write;
}
