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

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void Put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool SameId(const uint8_t* p, const char* id) {
  for (int i = 0; i < 4; ++i) {
    uint8_t a = p[i], b = static_cast<uint8_t>(id[i]);
    if (a >= 'A' && a <= 'Z') a = static_cast<uint8_t>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b + 32);
    if (a != b) return false;
  }
  return true;
}

// Formats the device and the block padding can take; anything else (a
// header with 0 channels, 0 bits or a rate of 1 Hz) is treated as a broken file.
bool PlayableFormat(uint32_t rate, int bits, int channels) {
  return rate >= plat::kLowestWaveRate && rate <= plat::kHighestWaveRate && (bits == 8 || bits == 16) &&
         (channels == 1 || channels == 2);
}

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
  unsigned result = plat::WaveOutOpen(State.Device, format, ConsoleWindow);
  for (int tries = 1; result == plat::WaveAllocated && tries < 100; ++tries) {
    Pause(100);
    result = plat::WaveOutOpen(State.Device, format, ConsoleWindow);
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

int PlayWaveStream(std::FILE* f) {
  std::fseek(f, 0, SEEK_END);
  long end = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  if (end < 0) return -1;
  const uint64_t fileSize = static_cast<uint64_t>(end);

  uint8_t riff[12];
  if (std::fread(riff, 1, 12, f) != 12 || !SameId(riff, "RIFF")) return -1;
  uint8_t chunk[8];
  if (std::fread(chunk, 1, 8, f) != 8 || !SameId(chunk, "fmt ")) return -1;
  uint32_t fmtSize = U32(chunk + 4);
  if (fmtSize < 16 || 20 + static_cast<uint64_t>(fmtSize) > fileSize) return -1;
  uint8_t fmt[16];
  if (std::fread(fmt, 1, 16, f) != 16) return -1;
  if (fmtSize > 16 && std::fseek(f, static_cast<long>(fmtSize - 16), SEEK_CUR) != 0) return -1;
  const int channels = U16(fmt + 2);
  const uint32_t rate = U32(fmt + 4);
  const int bits = U16(fmt + 14);
  if (!PlayableFormat(rate, bits, channels)) return -1;

  uint64_t pos = 20 + static_cast<uint64_t>(fmtSize);
  for (;;) {
    if (std::fread(chunk, 1, 8, f) != 8) return -1;
    pos += 8;
    if (SameId(chunk, "data")) break;
    uint32_t skip = U32(chunk + 4);
    if (pos + skip > fileSize) return -1;
    if (std::fseek(f, static_cast<long>(skip), SEEK_CUR) != 0) return -1;
    pos += skip;
  }

  uint32_t remaining = U32(chunk + 4);
  // A file cut short is broken as a whole: none of it is played.
  if (pos + remaining > fileSize) return -1;
  while (remaining > 0) {
    uint32_t piece = WavePieceSize(remaining);
    size_t got = std::fread(ReadBuffer, 1, piece, f);
    if (got == 0) return -1;
    unsigned r = PlaySamples(ReadBuffer, static_cast<uint32_t>(got), rate, bits, channels);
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
  static const uint8_t Template[44] = {
      'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
      16,  0,   0,   0,   1,    0,    1,    0,    0x11, 0x2B, 0, 0, 0x11, 0x2B, 0, 0,
      1,   0,   8,   0,   'd',  'a',  't',  'a',  0xFF, 0xFF, 0xFF, 0xFF};
  std::memcpy(buffer, Template, 44);
  Put32(buffer + 40, dataSize);
  Put32(buffer + 4, dataSize + 36);
  Put16(buffer + 34, static_cast<uint32_t>(bits));
  Put16(buffer + 22, static_cast<uint32_t>(channels));
  Put32(buffer + 24, rate);
  Put32(buffer + 28, rate * static_cast<uint32_t>(channels) * static_cast<uint32_t>(bits / 8));
}

bool FindWaveChunks(const uint8_t* image, size_t size, TWaveChunks& found) {
  found = TWaveChunks{};
  if (!image || size < 36) return false;
  if (!SameId(image, "RIFF") || !SameId(image + 12, "fmt ")) return false;
  uint32_t fmtSize = U32(image + 16);
  if (fmtSize < 16 || 20 + static_cast<uint64_t>(fmtSize) > size) return false;
  found.channels = U16(image + 22);
  found.rate = U32(image + 24);
  found.bits = U16(image + 34);
  if (!PlayableFormat(found.rate, found.bits, found.channels)) return false;
  uint64_t pos = 20 + static_cast<uint64_t>(fmtSize);
  while (pos + 8 <= size) {
    uint32_t chunkSize = U32(image + pos + 4);
    if (SameId(image + pos, "data")) {
      found.dataOffset = static_cast<size_t>(pos + 8);
      uint64_t available = size - found.dataOffset;
      found.clamped = chunkSize > available;
      found.dataSize = found.clamped ? static_cast<uint32_t>(available) : chunkSize;
      return true;
    }
    pos += 8 + static_cast<uint64_t>(chunkSize);
  }
  return false;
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
