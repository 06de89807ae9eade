// SPDX-License-Identifier: GPL-3.0-or-later
// The simple sound player and the wave-out device: the checks and the
// device's one handle here, the sound itself in the backend.
#include "platform/backend.h"
#include "platform/core.h"
#include "platform/platform.h"

namespace plat {

namespace {

// Keeps one open flag for the wave-out device, checks each wave-out call against it and hands the
// work to the backend; the beep and the looping sound pass straight through. A header goes through
// prepare, write and unprepare, its flags carrying its state from step to step. The backend gives
// a finished block back through WaveBlockDone, which queues MsgWaveDone for the window named at
// the open. An open device has handle 1, and 0 means none.
struct TState {
  bool waveOpen = false;
  WindowHandle waveNotify = NoWindow;
};
TState S;

}  // namespace

void ResetWaveOut() { S = TState{}; }

void MessageBeep() { Ops().messageBeep(); }
bool PlaySoundLoop(const uint8_t* wave, size_t size) { return Ops().playSoundLoop(wave, size); }
void StopSound() { Ops().stopSound(); }

unsigned WaveOutOpen(WaveOut& out, const WaveFormat& format, WindowHandle notify) {
  out = 0;
  if (S.waveOpen) return WaveAllocated;
  if (format.formatTag != 1 || (format.bitsPerSample != 8 && format.bitsPerSample != 16) ||
      format.channels < 1 || format.channels > 2 || format.samplesPerSec == 0)
    return WaveBadFormat;
  // Nothing is recorded until the backend has opened, so a refused open leaves out at 0 and can be
  // tried again.
  unsigned r = Ops().waveOpen(format);
  if (r != WaveOk) return r;
  S.waveOpen = true;
  S.waveNotify = notify;
  out = 1;
  return WaveOk;
}

unsigned WaveOutPrepareHeader(WaveOut dev, WaveHeader* h) {
  if (dev != 1 || !S.waveOpen) return WaveInvalidHandle;
  if (!h || !h->data) return WaveError;
  h->flags |= WaveHdrPrepared;
  return WaveOk;
}

unsigned WaveOutUnprepareHeader(WaveOut dev, WaveHeader* h) {
  if (dev != 1 || !S.waveOpen) return WaveInvalidHandle;
  if (!h) return WaveError;
  if (h->flags & WaveHdrInQueue) return WaveStillPlaying;
  h->flags &= ~WaveHdrPrepared;
  return WaveOk;
}

unsigned WaveOutWrite(WaveOut dev, WaveHeader* h) {
  if (dev != 1 || !S.waveOpen) return WaveInvalidHandle;
  if (!h || !(h->flags & WaveHdrPrepared)) return WaveUnprepared;
  // Marked before the backend sees the block, so a completion reported during the call is not
  // overwritten afterwards.
  h->flags = (h->flags & ~WaveHdrDone) | WaveHdrInQueue;
  unsigned r = Ops().waveWrite(h);
  // A block the device refused is not queued: it can be unprepared again.
  if (r != WaveOk) h->flags &= ~WaveHdrInQueue;
  return r;
}

unsigned WaveOutReset(WaveOut dev) {
  if (dev != 1 || !S.waveOpen) return WaveInvalidHandle;
  return Ops().waveReset();
}

unsigned WaveOutClose(WaveOut dev) {
  if (dev != 1 || !S.waveOpen) return WaveInvalidHandle;
  unsigned r = Ops().waveClose();
  // A refused close keeps the device open and its handle valid for another try.
  if (r == WaveOk) S.waveOpen = false;
  return r;
}

void WaveBlockDone(WaveHeader* h) {
  // The flags change before the message is queued, so its handler finds a header it can unprepare
  // or write again.
  h->flags = (h->flags & ~WaveHdrInQueue) | WaveHdrDone;
  PushMessage(Message{S.waveNotify, MsgWaveDone, 0, reinterpret_cast<intptr_t>(h)});
}

}  // namespace plat
