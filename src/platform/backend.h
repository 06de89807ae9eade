// SPDX-License-Identifier: GPL-3.0-or-later
// What a backend supplies to the common core of the platform layer. The
// core owns the message queue, the one window's procedure and invalid
// state, key states, the wave device's handle, exit procedures, profile
// reading and path mapping; a backend owns time, events, pixels and sound.
#pragma once

#include "platform/platform.h"

#include <string>

namespace plat {

struct BackendOps {
  const char* name = "";

  // Moves what the event source holds into the queue (PushMessage).
  void (*gather)() = nullptr;
  // Blocks until something may have been queued. The headless backend
  // advances its virtual clock to the next event instead.
  void (*wait)() = nullptr;
  // Ends a wait from another thread (a message was queued there).
  void (*wake)() = nullptr;
  // Called before a key state is read: a backend that learns the keys'
  // states late (the desktop one once its display is open) catches up.
  void (*syncKeys)() = nullptr;
  void (*sleep)(unsigned ms) = nullptr;
  uint64_t (*tickCount)() = nullptr;
  LocalTime (*localTime)() = nullptr;

  // Window (there is only ever one).
  bool (*createWindow)(const std::string& title, int width, int height) = nullptr;
  void (*destroyWindow)() = nullptr;
  void (*showWindow)(ShowMode mode) = nullptr;
  void (*setTitle)(const std::string& title) = nullptr;
  void (*clientSize)(int& width, int& height) = nullptr;
  bool (*isActive)() = nullptr;
  void (*windowRect)(int& left, int& top, int& right, int& bottom) = nullptr;
  SystemMetrics (*metrics)() = nullptr;
  // Pixels are shown after a paint or a direct draw ends.
  void (*present)() = nullptr;

  FontHandle (*createFont)(const std::string& face, int height, int avgWidth, int weight) = nullptr;
  // Optional: a font about to be created with these arguments, to be found ahead.
  void (*prepareFont)(const std::string& face, int height, int avgWidth, int weight) = nullptr;
  void (*deleteFont)(FontHandle f) = nullptr;
  FontMetrics (*fontMetrics)(FontHandle f) = nullptr;
  void (*drawText)(FontHandle f, int x, int y, const std::string& text, Rgb fg, Rgb bg) = nullptr;
  void (*fillRect)(const Rect& r, Rgb colour) = nullptr;
  void (*copyPixels)(const Rect& src, int dstX, int dstY) = nullptr;
  void (*captureClient)(int width, int height) = nullptr;
  void (*stretchCaptured)(const Rect& src, const Rect& dst) = nullptr;
  void (*releaseCaptured)() = nullptr;
  // Caret drawn by the backend as an underline; visible false hides it.
  void (*caret)(bool visible, int x, int y, int width, int height) = nullptr;

  void (*messageBeep)() = nullptr;
  bool (*playSoundLoop)(const uint8_t* wave, size_t size) = nullptr;
  void (*stopSound)() = nullptr;

  unsigned (*waveOpen)(const WaveFormat& format) = nullptr;
  // Queues a prepared block; when it has sounded the backend calls
  // WaveBlockDone(h) (from any thread).
  unsigned (*waveWrite)(WaveHeader* h) = nullptr;
  unsigned (*waveReset)() = nullptr;
  unsigned (*waveClose)() = nullptr;

  bool (*clipboardSet)(const std::string& cp1252) = nullptr;
  bool (*clipboardGet)(std::string& cp1252, bool& hasText) = nullptr;
  bool (*shellOpen)(const std::string& target) = nullptr;
  bool (*shellExecute)(const std::string& program, const std::string& parameter,
                       const std::string& directory) = nullptr;
  void (*messageBox)(const std::string& text, const std::string& caption) = nullptr;

  // Last words before the process ends (the headless backend writes its
  // audio and event files here).
  void (*finish)(int code) = nullptr;
  // After finish: the code the process ends with (an output the backend
  // could not write turns a success into a failure). Null keeps the code.
  int (*exitCode)(int code) = nullptr;
  // A line for the run's record (TraceEvent). Null keeps none.
  void (*trace)(const std::string& line) = nullptr;
};

// Backends, chosen by Start(); each gives nullptr when it cannot start.
using BackendOpener = const BackendOps* (*)(const StartOptions& options);
const BackendOps* HeadlessBackend(const StartOptions& options);
const BackendOps* SdlBackend(const StartOptions& options);    // the window on Linux
const BackendOps* Win32Backend(const StartOptions& options);  // the window on Windows
// The desktop backend lives in a library of its own, which test programs
// need not link; linked, it registers its opener here as the program loads
// (its objects are linked whole, see cmake/libraries.cmake).
void RegisterDesktopBackend(BackendOpener open);

// For backends: queue a message (thread-safe; wakes a waiting thread).
void PushMessage(const Message& m);
// For backends: the device has finished a block (thread-safe). Posts
// MsgWaveDone to the window given at WaveOutOpen.
void WaveBlockDone(WaveHeader* h);
// For backends: record a key's state as it changes, so GetKeyState answers.
void SetKeyDown(int vk, bool down);
void SetKeyToggle(int vk, bool on);
// The window the backend's events belong to (NoWindow before creation).
WindowHandle TheWindow();
// True while the message queue holds something (thread-safe).
bool QueueHasMessages();
// Paints now if the window is invalid (used by backends on expose).
void InvalidateAll();

// Each module of the common core back to its start-up state (Start() sets
// the backend's own afresh). The headless backend's Reset (headless.h) runs
// those a run of the program touches: keys, messages, window, wave device.
void ResetKeys();      // every key up, every toggle off
void ResetMessages();  // the queue empty
void ResetWindow();    // no window, no caret, nothing invalid or being painted
void ResetWaveOut();   // the wave device closed
void ResetEvents();    // no event
void ResetExit();      // no exit procedure, no exit hook
void ResetProfile();   // KORAVI.INI is itself, no settings file kept
void ResetRegistry();  // the machine's registry

}  // namespace plat
