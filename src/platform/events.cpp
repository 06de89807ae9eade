// SPDX-License-Identifier: GPL-3.0-or-later
// Posted calls and events with a time-out: how a service running on its own
// thread talks to the program's single thread.
#include "platform/backend.h"
#include "platform/platform.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace plat {

namespace {

using SteadyClock = std::chrono::steady_clock;

struct TEvent {
  bool signalled = false;
  bool realTime = false;
  // WakeOnSignal: the message posted when the event is next signalled, or
  // at wakeBy when checkBy is set.
  bool wakeArmed = false;
  WindowHandle wakeWindow = NoWindow;
  uint32_t wakeMessage = 0;
  bool checkBy = false;
  SteadyClock::time_point wakeBy{};
};

struct TState {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<EventHandle, TEvent> events;
  EventHandle next = 1;
  bool watching = false;  // the thread posting timed wake-ups runs
};
// Never destroyed: the watcher thread may still wait on it as the program
// ends, and destroying what a thread waits on blocks the exit.
TState& S = *new TState;

Message WakeMessage(TEvent& s) {
  s.wakeArmed = false;
  s.checkBy = false;
  return Message{s.wakeWindow, s.wakeMessage, 0, 0};
}

// Posts the wake-ups whose time has come; sleeps while none is due.
void Watch() {
  std::unique_lock<std::mutex> lock(S.mutex);
  for (;;) {
    auto next = SteadyClock::time_point::max();
    for (auto& [handle, s] : S.events)
      if (s.wakeArmed && s.checkBy) next = std::min(next, s.wakeBy);
    if (next == SteadyClock::time_point::max())
      S.changed.wait(lock);
    else
      S.changed.wait_until(lock, next);
    const auto now = SteadyClock::now();
    std::vector<Message> due;
    for (auto& [handle, s] : S.events)
      if (s.wakeArmed && s.checkBy && now >= s.wakeBy) due.push_back(WakeMessage(s));
    if (due.empty()) continue;
    lock.unlock();
    for (const Message& m : due) PushMessage(m);
    lock.lock();
  }
}

}  // namespace

// Handles go on counting: one kept from before finds no event rather than
// a stranger's.
void ResetEvents() {
  std::lock_guard<std::mutex> lock(S.mutex);
  S.events.clear();
}

void PostCall(PostedCall call, uintptr_t arg) {
  PushMessage(Message{NoWindow, MsgCall, reinterpret_cast<uintptr_t>(call), static_cast<intptr_t>(arg)});
}

EventHandle CreateEvent(bool signalled, bool realTime) {
  std::lock_guard<std::mutex> lock(S.mutex);
  EventHandle e = S.next++;
  S.events[e].signalled = signalled;
  S.events[e].realTime = realTime;
  return e;
}

void SetEvent(EventHandle e) {
  bool wake = false;
  Message m;
  {
    std::lock_guard<std::mutex> lock(S.mutex);
    auto it = S.events.find(e);
    if (it == S.events.end()) return;
    it->second.signalled = true;
    if (it->second.wakeArmed) {
      m = WakeMessage(it->second);
      wake = true;
    }
  }
  S.changed.notify_all();
  if (wake) PushMessage(m);
}

EventWake WakeOnSignal(EventHandle e, WindowHandle w, uint32_t message, unsigned checkMs) {
  const bool virtualClock = VirtualClock();
  {
    std::lock_guard<std::mutex> lock(S.mutex);
    auto it = S.events.find(e);
    if (it == S.events.end()) return EventWake::Unable;
    TEvent& s = it->second;
    if (s.signalled) return EventWake::Signalled;
    if (virtualClock && s.realTime) return EventWake::Unable;
    s.wakeArmed = true;
    s.wakeWindow = w;
    s.wakeMessage = message;
    s.checkBy = checkMs > 0 && !virtualClock;
    if (s.checkBy) {
      s.wakeBy = SteadyClock::now() + std::chrono::milliseconds(checkMs);
      if (!S.watching) {
        S.watching = true;
        std::thread(Watch).detach();
      }
    }
  }
  S.changed.notify_all();
  return EventWake::Armed;
}

void ResetEvent(EventHandle e) {
  std::lock_guard<std::mutex> lock(S.mutex);
  auto it = S.events.find(e);
  if (it != S.events.end()) it->second.signalled = false;
}

bool WaitForEvent(EventHandle e, unsigned ms) {
  auto signalled = [e] {
    auto it = S.events.find(e);
    return it != S.events.end() && it->second.signalled;
  };
  bool realTime = false;
  {
    std::lock_guard<std::mutex> lock(S.mutex);
    auto it = S.events.find(e);
    realTime = it != S.events.end() && it->second.realTime;
  }
  if (VirtualClock()) {
    // Only the program's own thread signals an event that is not real-time:
    // the wait is virtual time passing. A real-time one is waited for in
    // real time as well.
    {
      std::unique_lock<std::mutex> lock(S.mutex);
      if (signalled()) return true;
      if (realTime && S.changed.wait_for(lock, std::chrono::milliseconds(ms), signalled)) return true;
    }
    Sleep(ms);
    std::lock_guard<std::mutex> lock(S.mutex);
    return signalled();
  }
  std::unique_lock<std::mutex> lock(S.mutex);
  return S.changed.wait_for(lock, std::chrono::milliseconds(ms), signalled);
}

void CloseEvent(EventHandle e) {
  std::lock_guard<std::mutex> lock(S.mutex);
  S.events.erase(e);
}

}  // namespace plat
