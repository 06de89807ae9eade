// SPDX-License-Identifier: GPL-3.0-or-later
// The message queue of the program's thread and the calls that pump it.
#include "platform/backend.h"
#include "platform/core.h"
#include "platform/platform.h"

#include <deque>
#include <mutex>

namespace plat {

namespace {

struct TState {
  std::mutex queueMutex;
  std::deque<Message> queue;
};
TState S;

}  // namespace

void ResetMessages() {
  std::lock_guard<std::mutex> lock(S.queueMutex);
  S.queue.clear();
}

void PushMessage(const Message& m) {
  {
    std::lock_guard<std::mutex> lock(S.queueMutex);
    S.queue.push_back(m);
  }
  // The main thread may be asleep in the backend's wait: a message from
  // another thread must end it, as nothing else would.
  const BackendOps* ops = RunningOps();
  if (ops && ops->wake && !OnMainThread()) ops->wake();
}

bool QueueHasMessages() {
  std::lock_guard<std::mutex> lock(S.queueMutex);
  return !S.queue.empty();
}

bool PeekMessage(Message& out) {
  Ops().gather();
  {
    std::lock_guard<std::mutex> lock(S.queueMutex);
    if (!S.queue.empty()) {
      out = S.queue.front();
      S.queue.pop_front();
      return true;
    }
  }
  // An invalid window is painted once nothing else waits, as a desktop's
  // queue makes its paint message: whoever pumps messages repaints it.
  if (!PaintPending()) return false;
  TakePaint();
  out = Message{OnlyWindow, MsgPaint, 0, 0};
  return true;
}

void WaitMessage() {
  Ops().gather();
  if (QueueHasMessages() || PaintPending()) return;
  Ops().wait();
}

void PostMessage(WindowHandle w, uint32_t id, uintptr_t wParam, intptr_t lParam) {
  PushMessage(Message{w, id, wParam, lParam});
}

void PostQuitMessage(int code) {
  PushMessage(Message{NoWindow, MsgQuit, static_cast<uintptr_t>(code), 0});
}

void TranslateMessage(const Message&) {}

intptr_t DispatchMessage(const Message& m) {
  if (m.id == MsgCall && m.window == NoWindow) {
    if (m.wParam) reinterpret_cast<PostedCall>(m.wParam)(static_cast<uintptr_t>(m.lParam));
    return 0;
  }
  return SendMessage(m.window, m.id, m.wParam, m.lParam);
}

intptr_t DefaultWindowProc(WindowHandle w, uint32_t id, uintptr_t wParam, intptr_t) {
  switch (id) {
    case MsgClose:
      DestroyWindow(w);
      return 0;
    case MsgSysKeyDown:
      if (wParam == 0x73 /* F4 */ && KeyDown(VkMenu)) PostMessage(w, MsgClose, 0, 0);
      return 0;
    case MsgPaint: {
      Rect r;
      Surface s = BeginPaint(w, r);
      EndPaint(w, s);
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace plat
