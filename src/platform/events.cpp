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

struct EventState {
  bool signalled = false;
  bool realTime = false;
};

std::mutex g_mutex;
std::condition_variable g_changed;
std::map<EventHandle, EventState> g_events;
EventHandle g_next = 1;

}  // namespace

void PostCall(PostedCall call, uintptr_t arg) {
  PushMessage(Message{NoWindow, MsgCall, reinterpret_cast<uintptr_t>(call), static_cast<intptr_t>(arg)});
}

EventHandle CreateEvent(bool signalled, bool realTime) {
  std::lock_guard<std::mutex> lock(g_mutex);
  EventHandle e = g_next++;
  g_events[e].signalled = signalled;
  g_events[e].realTime = realTime;
  return e;
}

void SetEvent(EventHandle e) {
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_events.find(e);
    if (it == g_events.end()) return;
    it->second.signalled = true;
  }
  g_changed.notify_all();
}

void ResetEvent(EventHandle e) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto it = g_events.find(e);
  if (it != g_events.end()) it->second.signalled = false;
}

bool WaitForEvent(EventHandle e, unsigned ms) {
  auto signalled = [e] {
    auto it = g_events.find(e);
    return it != g_events.end() && it->second.signalled;
  };
  bool realTime = false;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = g_events.find(e);
    realTime = it != g_events.end() && it->second.realTime;
  }
  if (VirtualClock()) {
    // Only the program's own thread signals an event that is not real-time:
    // the wait is virtual time passing. A real-time one is waited for in
    // real time as well.
    {
      std::unique_lock<std::mutex> lock(g_mutex);
      if (signalled()) return true;
      if (realTime && g_changed.wait_for(lock, std::chrono::milliseconds(ms), signalled)) return true;
    }
    Sleep(ms);
    std::lock_guard<std::mutex> lock(g_mutex);
    return signalled();
  }
  std::unique_lock<std::mutex> lock(g_mutex);
  return g_changed.wait_for(lock, std::chrono::milliseconds(ms), signalled);
}

void CloseEvent(EventHandle e) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_events.erase(e);
}

}  // namespace plat
