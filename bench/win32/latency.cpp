// SPDX-License-Identifier: GPL-3.0-or-later
// Latencies of the Windows backend on the real wave-out device (median of
// a number of runs, 20 unless given):
//   start -> first block:  from the program's start (backend, window,
//                          device opened) until the device's position
//                          moves on the first block written
//   key -> reset done:     a real WM_KEYDOWN is posted to the window while a
//                          long block plays; time until the pump has it and
//                          WaveOutReset has returned the block (MM_WOM_DONE)
//   key -> new sound:      a key arrives, a block is written at once; time
//                          until the device's position moves
// Built only for Windows; run under Wine with a sound device (an ALSA null
// device is enough).
#include "platform/win32_api.h"

#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

LARGE_INTEGER g_freq;

double Ms(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(g_freq.QuadPart);
}

LARGE_INTEGER Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

HWAVEOUT g_device = nullptr;

// The device's own handle, found by the same format on the window's device:
// waveOutGetPosition needs it, so the bench opens a device of its own.
DWORD Position() {
  MMTIME t{};
  t.wType = TIME_BYTES;
  waveOutGetPosition(g_device, &t, sizeof t);
  return t.u.cb;
}

void AwaitKey(uint32_t id) {
  for (;;) {
    plat::Message m;
    while (plat::PeekMessage(m))
      if (m.id == id) return;
    plat::WaitMessage();
  }
}

void AwaitDone(plat::WaveHeader& h) {
  while (!(h.flags & plat::WaveHdrDone)) {
    plat::Message m;
    while (plat::PeekMessage(m)) {
    }
    if (!(h.flags & plat::WaveHdrDone)) plat::WaitMessage();
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  QueryPerformanceFrequency(&g_freq);
  const LARGE_INTEGER start = Now();
  if (!plat::Start(plat::StartOptions{})) return 1;
  plat::WindowHandle w = plat::CreateWindow("bench", 320, 200, nullptr);
  if (w == plat::NoWindow) return 1;
  HWND hwnd = FindWindowA("KvWinCrt", nullptr);
  plat::WaveOut dev = 0;
  plat::WaveFormat f8;
  if (plat::WaveOutOpen(dev, f8, w) != plat::WaveOk) {
    std::fprintf(stderr, "no sound device\n");
    return 1;
  }
  // A second handle on the same device for its position.
  WAVEFORMATEX wfx{WAVE_FORMAT_PCM, 1, 11025, 11025, 1, 8, 0};
  if (waveOutOpen(&g_device, WAVE_MAPPER, &wfx, 0, 0, CALLBACK_NULL) != MMSYSERR_NOERROR) {
    std::fprintf(stderr, "no second device handle\n");
    return 1;
  }
  std::vector<uint8_t> longBlock(11025 * 10, 160), shortBlock(1102, 160);
  {
    WAVEHDR first{};
    first.lpData = reinterpret_cast<LPSTR>(shortBlock.data());
    first.dwBufferLength = static_cast<DWORD>(shortBlock.size());
    waveOutPrepareHeader(g_device, &first, sizeof first);
    waveOutWrite(g_device, &first, sizeof first);
    while (Position() == 0) Sleep(0);
    std::printf("start to first block played: %.1f ms\n", Ms(start, Now()));
    waveOutReset(g_device);
    waveOutUnprepareHeader(g_device, &first, sizeof first);
  }
  std::vector<double> reset, sound;
  int cut = 0;
  for (int run = 0; run < runs; ++run) {
    plat::WaveHeader h{longBlock.data(), static_cast<uint32_t>(longBlock.size())};
    plat::WaveOutPrepareHeader(dev, &h);
    plat::WaveOutWrite(dev, &h);
    Sleep(50);
    LARGE_INTEGER t0 = Now();
    PostMessageA(hwnd, WM_KEYDOWN, 'A', 1);
    AwaitKey(plat::MsgKeyDown);
    plat::WaveOutReset(dev);
    AwaitDone(h);
    reset.push_back(Ms(t0, Now()));
    if (Ms(t0, Now()) < 1000) ++cut;  // back long before its 10 s
    plat::WaveOutUnprepareHeader(dev, &h);

    WAVEHDR s{};
    s.lpData = reinterpret_cast<LPSTR>(shortBlock.data());
    s.dwBufferLength = static_cast<DWORD>(shortBlock.size());
    waveOutPrepareHeader(g_device, &s, sizeof s);
    t0 = Now();
    PostMessageA(hwnd, WM_KEYDOWN, 'B', 1);
    AwaitKey(plat::MsgKeyDown);
    waveOutWrite(g_device, &s, sizeof s);
    while (Position() == 0) Sleep(0);
    sound.push_back(Ms(t0, Now()));
    waveOutReset(g_device);
    waveOutUnprepareHeader(g_device, &s, sizeof s);
  }
  std::printf("key to reset done:           %.1f ms (median of %d; %d of %d blocks cut)\n", Median(reset),
              runs, cut, runs);
  std::printf("key to new sound:            %.1f ms (median of %d)\n", Median(sound), runs);
  waveOutClose(g_device);
  plat::WaveOutClose(dev);
  plat::Exit(cut == runs ? 0 : 1);
}
