// SPDX-License-Identifier: GPL-3.0-or-later
// Posted calls and events with a time-out: how a service running on its own
// thread talks to the program's single thread.
#include "platform/backend.h"
#include "platform/platform.h"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>

namespace plat {

namespace {

struct TEvent {
  bool signalled = false;
  bool realTime = false;
};

struct TState {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<EventHandle, TEvent> events;
  EventHandle next = 1;
};
TState S;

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
  {
    std::lock_guard<std::mutex> lock(S.mutex);
    auto it = S.events.find(e);
    if (it == S.events.end()) return;
    it->second.signalled = true;
  }
  S.changed.notify_all();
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
