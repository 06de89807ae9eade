// SPDX-License-Identifier: GPL-3.0-or-later
// The headless backend: virtual clock, scripted keys, cell-grid screen and
// recorded sound. Everything runs on the caller's thread.
#include "platform/headless/headless.h"

#include "platform/backend.h"
#include "platform/cp1252.h"
#include "platform/headless/key_script.h"
#include "platform/headless/mixdown.h"
#include "platform/system.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace plat {

namespace headless {
namespace {

// Measured in ItemDueUs from the later of the last sound's end and the last fired item. With a
// sound ending at 1.2 s and an item fired at 1.0 s, the next untimed item is due at 1.7 s.
constexpr int64_t kQuietUs = 500'000;           // quiet before an untimed item
constexpr int64_t kStallUs = 600'000'000;        // sleeping with nothing happening
// Together with kIdleStepUs this lets a busy loop make progress: 1000 polls move the clock 10 ms.
// Without that step, a program spinning on the tick count would see time stand still.
constexpr int kIdlePollsPerStep = 1000;          // busy polls that cost virtual time
constexpr int64_t kIdleStepUs = 10'000;
constexpr int kMaxGridCells = 1000;              // per side; guards against wild coordinates

constexpr SystemMetrics kMetrics{4, 4, 20, 1024, 768};
constexpr FontMetrics kFixedFont{8, 16, 0, 0, 12};

// One message of scripted input and the key state it carries; the state is
// applied when the message enters the queue, so GetKeyState matches the
// message being handled.
struct InputStep {
  Message m;
  // Stays -1 for a character message, which MoveOneInput then passes on without touching the key
  // state.
  int vk = -1;
  bool down = false;
  // Set on the first press of a toggle key, not on its auto-repeats, so holding Caps Lock flips it
  // once.
  bool flipToggle = false;
};

// A block the program has written and not yet got back. Its number finds the matching WaveRecord
// through Record, which works whether records are all kept or dropped as they become final.
struct QueuedBlock {
  WaveHeader* header = nullptr;
  size_t record = 0;
  int64_t startUs = 0, endUs = 0;
};

// All that changes during a run lives here, so assigning a new TState starts the backend afresh.
// Times ending in Us are virtual microseconds, while the sound records use milliseconds as
// doubles.
struct TState {
  StartOptions options;
  bool outputFailed = false;  // an output file could not be written
  int64_t nowUs = 0;
  // Set when a tone stops, when the wave queue runs dry or when a reset cuts it; the quiet that an
  // untimed item waits for is counted from here.
  int64_t lastSoundEndUs = 0;
  int64_t lastItemUs = 0;
  // The last time an item fired or a sound started, ended or was queued or reset.
  // CheckSleepingStall measures its 600 s from this.
  int64_t lastActivityUs = 0;
  int idlePolls = 0;

  bool scriptLoaded = false;
  std::vector<ScriptItem> items;
  size_t nextItem = 0;
  // Messages already produced by fired items but not yet handed to the common queue. They move
  // over one at a time, so each key state change is seen with its own message.
  std::deque<InputStep> input;
  std::array<uint8_t, 256> keyDown{};  // the keyboard as pressed, ahead of the queue
  std::array<uint8_t, 256> keyToggle{};

  std::vector<Event> events;
  std::vector<ToneRecord> tones;
  bool toneOn = false;
  std::vector<WaveRecord> waves;
  // Streaming (options.streamRecords): the records not final yet, oldest
  // first (blocks end in the order they were written), the events file and
  // the track as far as it is mixed.
  std::deque<WaveRecord> pendingWaves;
  size_t firstPending = 0;  // record number of pendingWaves.front()
  size_t nextRecord = 0;
  std::FILE* eventsOut = nullptr;
  std::string eventsTemp, eventsError;
  TrackFile audioOut;
  Track track;
  double lastSoundMs = 0;  // the latest end of anything that sounded
  // Blocks play end to end in the order written, so the front one ends first and the back one
  // tells where the next can start.
  std::deque<QueuedBlock> blocks;
  WaveFormat format;
  unsigned waveFailResult = WaveOk;
  int waveFailTimes = 0;
  unsigned writeFailResult = WaveOk;
  int writeFailTimes = 0;

  bool windowCreated = false;
  bool everCreated = false;
  int outerW = 0, outerH = 0;
  bool maximized = false;
  bool minimized = false;
  bool focused = false;
  std::map<int, FontMetrics> fonts;
  int nextFont = 1;
  bool fontsAvailable = true;
  // The size of the last font drawn with. Fills and copies turn their pixels into cells by it, so
  // they depend on the text drawn before them.
  int cellW = kFixedFont.avgCharWidth, cellH = kFixedFont.height;
  std::vector<Cell> grid;
  int gridCols = 0, gridRows = 0;
  size_t drawCalls = 0;
  CaretInfo caret;

  std::string clipboard;
  bool clipboardHasText = false;
  bool clipboardFails = false;
  bool shellOpenResult = true;
  std::vector<ShellRecord> shellExecutes;
  LocalTime clockStart{2024, 1, 15, 1, 9, 0, 0, 0};
};

TState S;

bool Streaming() { return S.options.streamRecords; }

// Times are cut to whole milliseconds: 1999 us is logged as 1. When streaming, the line goes
// straight to the file and S.events stays empty; the first write error is kept for FinishStreams
// to report.
void AddEvent(int64_t us, const std::string& what) {
  if (!Streaming()) {
    S.events.push_back(Event{static_cast<uint64_t>(us / 1000), what});
    return;
  }
  if (S.eventsOut && std::fprintf(S.eventsOut, "%llu %s\n", static_cast<unsigned long long>(us / 1000),
                                  what.c_str()) < 0 && S.eventsError.empty())
    S.eventsError = std::strerror(errno);
}

// Record numbers go on counting while old records are dropped. With firstPending at 5, record 7 is
// pendingWaves[2]. The record must not have been released yet, or the index falls outside the
// deque.
WaveRecord& Record(size_t number) {
  return Streaming() ? S.pendingWaves[number - S.firstPending] : S.waves[number];
}

// Streaming: what can no longer change is written out. Nothing new can
// begin before now, a playing tone is mixed when it stops and a block when
// it ends or is cut.
void FlushTrack() {
  if (!S.audioOut.file) return;
  double horizon = static_cast<double>(S.nowUs) / 1000.0;
  // A tone is mixed in one go when it stops, so samples from its start on must stay in memory. At
  // 900 ms with a tone begun at 400 ms, the track is written only up to 400 ms.
  if (S.toneOn && !S.tones.empty()) horizon = std::min(horizon, S.tones.back().start);
  if (!S.pendingWaves.empty()) horizon = std::min(horizon, S.pendingWaves.front().start);
  const size_t end = SampleAt(horizon);
  if (end > S.track.base) WriteSamples(S.audioOut, TakeSamples(S.track, end));
}

// Streaming: the oldest block is final.
void ReleaseOldestWave() {
  if (!Streaming() || S.pendingWaves.empty()) return;
  WaveRecord& r = S.pendingWaves.front();
  // The record is about to go, so its end is saved first; FinishStreams needs it for the length of
  // the track.
  S.lastSoundMs = std::max(S.lastSoundMs, r.end);
  if (S.audioOut.file) MixWave(S.track, r.format, r.bytes, r.start, r.end);
  S.pendingWaves.pop_front();
  ++S.firstPending;
}

double Ms(int64_t us) { return static_cast<double>(us) / 1000.0; }

bool Sounding() { return S.toneOn || !S.blocks.empty(); }

// Leaves through plat::Exit, so OpFinish still writes the events, sound and screen. The reason is
// logged first and therefore stands before the exit line.
[[noreturn]] void Stall(const std::string& why) {
  std::string msg = why + " (at " + std::to_string(S.nowUs / 1000) + " ms of virtual time)";
  std::fprintf(stderr, "teclora: %s; ending the run\n", msg.c_str());
  AddEvent(S.nowUs, "stalled: " + why);
  plat::Exit(ExitStalled);
}

std::string WaitingReason() {
  if (S.nextItem < S.items.size()) {
    const ScriptItem& it = S.items[S.nextItem];
    if (!it.timed && S.toneOn)
      return "a tone sounds without end and the next key (line " + std::to_string(it.line) +
             ") waits for quiet";
    return "the next key (line " + std::to_string(it.line) + ") never comes";
  }
  if (!S.scriptLoaded) return "no key script, and the program waits for input";
  return "the key script is exhausted and the program waits for input";
}

// ------------------------------------------------------------ key input

bool SimDown(int vk) { return S.keyDown[vk] != 0; }
// These read the keyboard as the script has pressed it, not the common key state, which lags
// behind until MoveOneInput has applied the queued messages.
bool SimAlt() { return SimDown(VkLMenu) || SimDown(VkRMenu); }
bool SimCtrl() { return SimDown(VkLControl) || SimDown(VkRControl); }
bool SimShift() { return SimDown(VkLShift) || SimDown(VkRShift); }

bool IsToggleKey(int vk) { return vk == VkCapital || vk == VkNumLock || vk == VkScroll; }

// Messages name a modifier without its side, while InputStep.vk keeps the side for the key state.
// Left Shift thus arrives as VkShift but marks VkLShift as down.
uintptr_t MessageKey(int vk) {
  switch (vk) {
    case VkLShift: case VkRShift: return VkShift;
    case VkLControl: case VkRControl: return VkControl;
    case VkLMenu: case VkRMenu: return VkMenu;
    default: return static_cast<uintptr_t>(vk);
  }
}

// Starts from a repeat count of 1 and adds flag bits. Releasing an extended key with Alt held
// gives 0xE1000001: bits 24 and 29, and both 30 and 31 for the release.
intptr_t KeyLParam(int vk, bool alt, bool up) {
  uint32_t l = 1;
  if (IsExtendedKey(vk)) l |= 1u << 24;
  if (alt) l |= 1u << 29;
  if (up) l |= (1u << 30) | (1u << 31);
  return static_cast<intptr_t>(l);
}

// The desktop sends the system variant while Alt is held without Ctrl
// (Ctrl+Alt is AltGr, which types), and for F10.
bool IsSystemKey(int vk, bool alt, bool ctrl) { return !ctrl && (alt || vk == VkF10); }

// forcedChar: the character to send after the key-down (typed text), or -1
// to send what the layout gives.
void PressDown(int vk, int forcedChar = -1) {
  // Must be read before the key is marked down. It tells an auto-repeat from a first press, which
  // decides both the toggle flip and bit 30 of the message.
  const bool repeated = S.keyDown[vk] != 0;
  S.keyDown[vk] = 1;
  bool flip = IsToggleKey(vk) && !repeated;
  if (flip) S.keyToggle[vk] ^= 1;
  // Read after the key is marked down, so pressing Alt by itself already counts as Alt held and is
  // sent as a system key.
  const bool alt = SimAlt(), ctrl = SimCtrl(), shift = SimShift();
  InputStep s;
  s.m.id = IsSystemKey(vk, alt, ctrl) ? MsgSysKeyDown : MsgKeyDown;
  s.m.wParam = MessageKey(vk);
  s.m.lParam = KeyLParam(vk, alt, false);
  if (repeated) s.m.lParam |= static_cast<intptr_t>(1u << 30);  // an auto-repeat: it was down
  s.vk = vk;
  s.down = true;
  s.flipToggle = flip;
  S.input.push_back(s);
  // Typed text brings its own character, so the result does not depend on Caps Lock or the layout.
  // A negative KeyChar result means that the key types nothing and only the key-down is queued.
  int ch = forcedChar >= 0 ? forcedChar
                           : KeyChar(vk, shift, ctrl, alt, S.keyToggle[VkCapital] != 0,
                                     S.keyToggle[VkNumLock] != 0);
  if (ch >= 0) {
    InputStep c;
    c.m.id = MsgChar;
    c.m.wParam = static_cast<uintptr_t>(ch & 0xFF);
    c.m.lParam = s.m.lParam;
    S.input.push_back(c);
  }
}

void Release(int vk) {
  // Read before the key is cleared, the mirror of PressDown: letting go of Alt itself still goes
  // out as MsgSysKeyUp.
  const bool alt = SimAlt(), ctrl = SimCtrl();
  S.keyDown[vk] = 0;
  InputStep s;
  s.m.id = IsSystemKey(vk, alt, ctrl) ? MsgSysKeyUp : MsgKeyUp;
  s.m.wParam = MessageKey(vk);
  s.m.lParam = KeyLParam(vk, alt, true);
  s.vk = vk;
  s.down = false;
  S.input.push_back(s);
}

void PartDown(const KeyPart& k) {
  AddEvent(S.nowUs, "key down " + k.name);
  for (uint8_t vk : k.vks) PressDown(vk);
}

void PartUp(const KeyPart& k) {
  AddEvent(S.nowUs, "key up " + k.name);
  // Backwards, so that the key pressed last comes up first and its modifiers are still held when
  // its key-up is built.
  for (auto it = k.vks.rbegin(); it != k.vks.rend(); ++it) Release(*it);
}

void TypeText(const ScriptItem& item) {
  AddEvent(S.nowUs, "type \"" + item.textUtf8 + "\"");
  for (char c : item.text) {
    uint8_t ch = static_cast<uint8_t>(c);
    TypedKey k = KeyForChar(ch);
    // Shift is added only if the script does not hold it already; otherwise the Release below
    // would let go of a Shift that a Hold item still wants down.
    bool addShift = k.shift && !SimShift();
    if (addShift) PressDown(VkLShift);
    PressDown(k.vk, ch);
    Release(k.vk);
    if (addShift) Release(VkLShift);
  }
}

void FireItem() {
  // The index moves on before the item acts, so due times worked out from now on concern the
  // following item. The firing time becomes the base for that item's wait.
  const ScriptItem& item = S.items[S.nextItem++];
  S.lastItemUs = S.nowUs;
  S.lastActivityUs = S.nowUs;
  switch (item.kind) {
    case ItemKind::Press:
      for (const KeyPart& k : item.keys) PartDown(k);
      // The parts come up in reverse: for Ctrl+C the order is Ctrl down, C down, C up, Ctrl up.
      for (auto it = item.keys.rbegin(); it != item.keys.rend(); ++it) PartUp(*it);
      break;
    case ItemKind::Type:
      TypeText(item);
      break;
    case ItemKind::Hold:
      for (const KeyPart& k : item.keys) PartDown(k);
      break;
    case ItemKind::Release:
      for (const KeyPart& k : item.keys) PartUp(k);
      break;
    case ItemKind::Repeat:
      // Further presses without a release. If the key is already held, each one is sent as an
      // auto-repeat; only the item's first key part is used.
      for (unsigned i = 0; i < item.repeats; ++i) {
        AddEvent(S.nowUs, "key repeat " + item.keys[0].name);
        for (uint8_t vk : item.keys[0].vks) PressDown(vk);
      }
      break;
    case ItemKind::Screen:
      for (int row = 0; row < S.gridRows; ++row) {
        std::string text = RowText(row);
        if (!text.empty())
          AddEvent(S.nowUs, "screen " + std::to_string(row + 1) + " " + cp1252::ToUtf8(text));
      }
      break;
    case ItemKind::Pause:
      break;
  }
}

void MoveOneInput() {
  if (S.input.empty()) return;
  InputStep s = S.input.front();
  S.input.pop_front();
  if (s.vk >= 0) {
    // The key state changes before the message is pushed, so a handler asking GetKeyState finds
    // the keyboard as of this message.
    SetKeyDown(s.vk, s.down);
    if (s.flipToggle) SetKeyToggle(s.vk, (GetKeyState(s.vk) & 1) == 0);
  }
  s.m.window = TheWindow();
  PushMessage(s.m);
}

// ------------------------------------------------------------ the clock

// When the next script item is due, or -1 while it waits for quiet that
// has not begun.
int64_t ItemDueUs() {
  if (S.nextItem >= S.items.size()) return -1;
  const ScriptItem& it = S.items[S.nextItem];
  // A timed item counts from the previous item and does not care about sound. Fired at 2000 ms
  // with a wait of 300, it is due at 2300 ms, or at once if the clock has already passed that.
  if (it.timed) return std::max(S.nowUs, S.lastItemUs + static_cast<int64_t>(it.waitMs) * 1000);
  // A sounding tone has no planned end, so there is no time to give; the item waits until
  // something stops the tone. Queued blocks do end, and NextEventUs reports that instead.
  if (Sounding()) return -1;
  return std::max(S.nowUs, std::max(S.lastSoundEndUs, S.lastItemUs) + kQuietUs);
}

// The earliest time at which anything can happen, or -1 if nothing will without the program
// acting. OpWait treats -1 as a stall.
int64_t NextEventUs() {
  int64_t t = -1;
  if (!S.blocks.empty()) t = S.blocks.front().endUs;
  int64_t due = ItemDueUs();
  if (due >= 0 && (t < 0 || due < t)) t = due;
  return t;
}

void BlockDone() {
  QueuedBlock b = S.blocks.front();
  S.blocks.pop_front();
  WaveRecord& r = Record(b.record);
  r.done = true;
  // This may drop the record that r refers to, so r must not be used below this call.
  ReleaseOldestWave();
  FlushTrack();
  AddEvent(b.endUs, "wave done");
  S.lastActivityUs = b.endUs;
  if (S.blocks.empty()) S.lastSoundEndUs = b.endUs;
  // The header goes back last, when the block has left the queue and its end is logged, so
  // whatever the program does on its return finds the sound state up to date.
  WaveBlockDone(b.header);
}

// Everything due at the current time.
void FireDue() {
  for (;;) {
    // At equal times a finished block comes before a script item. Due times are worked out anew
    // after each step, since either step can change what is due next.
    if (!S.blocks.empty() && S.blocks.front().endUs <= S.nowUs) {
      BlockDone();
      continue;
    }
    int64_t due = ItemDueUs();
    if (due >= 0 && due <= S.nowUs) {
      FireItem();
      continue;
    }
    break;
  }
}

void AdvanceTo(int64_t target) {
  FireDue();
  for (;;) {
    // The clock hops from event to event instead of jumping to the target, so each event fires at
    // its own time. An event exactly at the target still fires.
    int64_t t = NextEventUs();
    if (t < 0 || t > target) break;
    S.nowUs = std::max(S.nowUs, t);
    FireDue();
  }
  S.nowUs = std::max(S.nowUs, target);
}

// A program that only sleeps (or polls) while nothing can happen would run
// forever on the virtual clock.
void CheckSleepingStall() {
  // Queued blocks will end and a timed item will come due, so neither case is a stall. A sounding
  // tone does not count as progress: it may hold back an untimed item without end.
  if (S.nowUs - S.lastActivityUs < kStallUs || !S.blocks.empty()) return;
  if (S.nextItem < S.items.size() && S.items[S.nextItem].timed) return;
  Stall("nothing happened for " + std::to_string(kStallUs / 1'000'000) +
        " s while the program slept; " + WaitingReason());
}

void IdlePoll() {
  if (++S.idlePolls < kIdlePollsPerStep) return;
  S.idlePolls = 0;
  CheckSleepingStall();
  AdvanceTo(S.nowUs + kIdleStepUs);
}

// ------------------------------------------------------------ operations

void OpGather() {
  if (QueueHasMessages()) return;
  if (!S.input.empty()) {
    S.idlePolls = 0;
    MoveOneInput();
    return;
  }
  IdlePoll();
  if (!QueueHasMessages()) MoveOneInput();
}

void OpWait() {
  S.idlePolls = 0;
  // Loops because an event need not bring a message: a Pause item or a finished block may leave
  // the queue empty, and then the clock hops on to the next event.
  while (!QueueHasMessages() && S.input.empty()) {
    int64_t t = NextEventUs();
    if (t < 0) Stall(WaitingReason());
    AdvanceTo(t);
  }
  if (!QueueHasMessages()) MoveOneInput();
}

void OpSleep(unsigned ms) {
  S.idlePolls = 0;
  // Checked before the clock moves, so one long sleep is let through whole and gives its events
  // the chance to fire; a later sleep is the one that ends the run.
  CheckSleepingStall();
  AdvanceTo(S.nowUs + static_cast<int64_t>(ms) * 1000);
}

// Asking the time counts as an idle poll, so a loop that waits on the tick count gets forward on
// the virtual clock.
uint64_t OpTickCount() {
  IdlePoll();
  return static_cast<uint64_t>(S.nowUs / 1000);
}

// Days since 1970-01-01 of a civil date, and back (proleptic Gregorian).
int64_t DaysFromCivil(int y, int m, int d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last. For 1970-01-01 that gives year 1969, era 4 and day 135080 in it: 4 * 146097 +
  // 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Undoes DaysFromCivil through the same March-based year. Day 0 gives year 369 of era 4 and month
// index 10, which is January, so the year becomes 369 + 1600 + 1 = 1970.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// The start time plus the virtual time elapsed, carried through the calendar: a start at 23:59:30
// reads 00:00:15 on the next day after 45 s. The weekday is worked out from the date; the one in
// clockStart is not read.
LocalTime OpLocalTime() {
  const LocalTime& s = S.clockStart;
  int64_t startMs = DaysFromCivil(s.year, s.month, s.day) * 86'400'000 +
                    ((s.hour * 60 + s.minute) * 60 + s.second) * 1000LL + s.milliseconds;
  int64_t ms = startMs + S.nowUs / 1000;
  int64_t days = ms / 86'400'000;
  int64_t inDay = ms % 86'400'000;
  LocalTime t;
  CivilFromDays(days, t.year, t.month, t.day);
  t.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  t.hour = static_cast<int>(inDay / 3'600'000);
  t.minute = static_cast<int>(inDay / 60'000 % 60);
  t.second = static_cast<int>(inDay / 1000 % 60);
  t.milliseconds = static_cast<int>(inDay % 1000);
  return t;
}

bool OpCreateWindow(const std::string&, int width, int height) {
  S.windowCreated = true;
  S.everCreated = true;
  S.outerW = std::max(width, 0);
  S.outerH = std::max(height, 0);
  S.maximized = false;
  S.minimized = false;
  // A new window has no focus yet, so the first OpShowWindow that does not minimize it posts
  // MsgSetFocus.
  S.focused = false;
  return true;
}

void OpDestroyWindow() {
  S.windowCreated = false;
  S.focused = false;
  S.caret = CaretInfo{};
}

void PostFocus(bool focused) {
  // Only a real change is posted, so showing a window that has the focus already sends no second
  // message.
  if (S.focused == focused || !S.windowCreated) return;
  S.focused = focused;
  PostMessage(TheWindow(), focused ? MsgSetFocus : MsgKillFocus, 0, 0);
}

void OpShowWindow(ShowMode mode) {
  if (mode == ShowMinimized) {
    if (!S.minimized) AddEvent(S.nowUs, "window minimized");
    S.minimized = true;
    PostFocus(false);
    return;
  }
  if (S.minimized) AddEvent(S.nowUs, "window restored");
  S.minimized = false;
  S.maximized = mode == ShowMaximized;
  PostFocus(true);
}

void OpSetTitle(const std::string&) {}

// The outer size less a frame on both sides and, in height, the caption; never below 0 for a tiny
// window. Being minimized does not change the result.
void OpClientSize(int& width, int& height) {
  if (S.maximized) {
    width = kMetrics.screenW - 2 * kMetrics.frameW;
    height = kMetrics.screenH - 2 * kMetrics.frameH - kMetrics.captionH;
  } else {
    width = std::max(0, S.outerW - 2 * kMetrics.frameW);
    height = std::max(0, S.outerH - 2 * kMetrics.frameH - kMetrics.captionH);
  }
}

bool OpIsActive() { return S.windowCreated && S.focused; }

void OpWindowRect(int& left, int& top, int& right, int& bottom) {
  left = top = 0;
  right = S.maximized ? kMetrics.screenW : S.outerW;
  bottom = S.maximized ? kMetrics.screenH : S.outerH;
}

SystemMetrics OpMetrics() { return kMetrics; }
void OpPresent() {}

FontHandle OpCreateFont(const std::string& face, int height, int avgWidth, int) {
  // 0 means no font. Handles start at 1, so 0 is not handed out for a real one, and measuring with
  // it gives the fixed font.
  if (!S.fontsAvailable || face.empty()) return 0;
  FontMetrics m;
  m.height = height > 0 ? height : kFixedFont.height;
  // Without a width the font is half as wide as it is high: height 20 gives width 10 and ascent
  // 16. The lower limit of 1 keeps later divisions by the cell width valid.
  m.avgCharWidth = avgWidth > 0 ? avgWidth : std::max(1, m.height / 2);
  m.ascent = m.height * 4 / 5;
  int id = S.nextFont++;
  S.fonts[id] = m;
  return id;
}

void OpDeleteFont(FontHandle f) { S.fonts.erase(f); }

// An unknown handle measures as the fixed font, as text drawn with it would.
FontMetrics OpFontMetrics(FontHandle f) {
  auto it = S.fonts.find(f);
  return it == S.fonts.end() ? kFixedFont : it->second;
}

// The grid only grows, so text drawn earlier stays. Each side stops at kMaxGridCells; cells beyond
// that are dropped by CellPtr.
void EnsureGrid(int cols, int rows) {
  cols = std::min(cols, kMaxGridCells);
  rows = std::min(rows, kMaxGridCells);
  if (cols <= S.gridCols && rows <= S.gridRows) return;
  int nc = std::max(cols, S.gridCols), nr = std::max(rows, S.gridRows);
  std::vector<Cell> grid(static_cast<size_t>(nc) * nr);
  // Copied cell by cell because a wider grid changes where every row begins.
  for (int r = 0; r < S.gridRows; ++r)
    for (int c = 0; c < S.gridCols; ++c)
      grid[static_cast<size_t>(r) * nc + c] = S.grid[static_cast<size_t>(r) * S.gridCols + c];
  S.grid.swap(grid);
  S.gridCols = nc;
  S.gridRows = nr;
}

Cell* CellPtr(int c, int r) {
  if (c < 0 || r < 0 || c >= S.gridCols || r >= S.gridRows) return nullptr;
  return &S.grid[static_cast<size_t>(r) * S.gridCols + c];
}

// Rounds down for negative values too, where plain division rounds towards zero: FloorDiv(-1, 8)
// is -1 and CeilDiv(17, 8) is 3. The divisor must be positive.
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int CeilDiv(int a, int b) { return -FloorDiv(-a, b); }

void OpDrawText(FontHandle f, int x, int y, const std::string& text, Rgb fg, Rgb bg) {
  ++S.drawCalls;
  FontMetrics m = OpFontMetrics(f);
  // The cell size follows the font of this call and stays in force for later fills and copies.
  S.cellW = std::max(1, m.avgCharWidth);
  S.cellH = std::max(1, m.height + m.externalLeading);
  int col = FloorDiv(x, S.cellW), row = FloorDiv(y, S.cellH);
  if (row < 0 || text.empty()) return;
  // One byte of Windows-1252 text takes one cell. Text starting left of the window has a negative
  // column; CellPtr skips those cells and the rest still lands in the right place.
  EnsureGrid(col + static_cast<int>(text.size()), row + 1);
  for (size_t i = 0; i < text.size(); ++i)
    if (Cell* cell = CellPtr(col + static_cast<int>(i), row)) *cell = Cell{text[i], fg, bg};
}

void OpFillRect(const Rect& r, Rgb colour) {
  // Edges round outwards, so a cell touched in part is painted whole: with cells 8 wide, pixels 5
  // to 17 cover columns 0 to 2.
  int c0 = std::max(0, FloorDiv(r.left, S.cellW)), c1 = CeilDiv(r.right, S.cellW);
  int r0 = std::max(0, FloorDiv(r.top, S.cellH)), r1 = CeilDiv(r.bottom, S.cellH);
  if (c1 <= c0 || r1 <= r0) return;
  EnsureGrid(c1, r1);
  for (int rr = r0; rr < r1; ++rr)
    for (int c = c0; c < c1; ++c)
      if (Cell* cell = CellPtr(c, rr)) *cell = Cell{' ', colour, colour};
}

void OpCopyPixels(const Rect& src, int dstX, int dstY) {
  int c0 = FloorDiv(src.left, S.cellW), c1 = CeilDiv(src.right, S.cellW);
  int r0 = FloorDiv(src.top, S.cellH), r1 = CeilDiv(src.bottom, S.cellH);
  int dc = FloorDiv(dstX, S.cellW) - c0, dr = FloorDiv(dstY, S.cellH) - r0;
  if (c1 <= c0 || r1 <= r0) return;
  // All source cells are read before any is written, since a scroll copies onto itself and would
  // otherwise spread cells it has already overwritten. The grid does not grow here, and targets
  // outside it are dropped.
  std::vector<std::pair<std::pair<int, int>, Cell>> moved;
  for (int r = r0; r < r1; ++r)
    for (int c = c0; c < c1; ++c) {
      const Cell* from = CellPtr(c, r);
      moved.push_back({{c + dc, r + dr}, from ? *from : Cell{}});
    }
  for (auto& [pos, cell] : moved)
    if (Cell* to = CellPtr(pos.first, pos.second)) *to = cell;
}

void OpCaptureClient(int, int) {}
void OpStretchCaptured(const Rect&, const Rect&) {}
void OpReleaseCaptured() {}

void OpCaret(bool visible, int x, int y, int width, int height) {
  CaretInfo c{visible, x, y, width, height};
  const CaretInfo& o = S.caret;
  // Logged only when the caret appears, moves or changes size, so repeated calls with the same
  // values leave no trace in the events.
  if (visible && (!o.visible || o.x != x || o.y != y || o.width != width || o.height != height))
    AddEvent(S.nowUs, "caret show at " + std::to_string(x) + "," + std::to_string(y) + " size " +
                          std::to_string(width) + "x" + std::to_string(height));
  else if (!visible && o.visible)
    AddEvent(S.nowUs, "caret hide");
  S.caret = c;
}

void OpMessageBeep() { AddEvent(S.nowUs, "message beep"); }

// Needs a playing tone at the back of S.tones; callers check toneOn first.
void ToneStops() {
  ToneRecord& t = S.tones.back();
  t.stop = Ms(S.nowUs);
  t.playing = false;
  S.toneOn = false;
  if (Streaming()) {
    S.lastSoundMs = std::max(S.lastSoundMs, t.stop);
    if (S.audioOut.file) MixTone(S.track, t.image, t.start, t.stop);
    // Ends the life of t, which must not be used after this. With toneOn already false the tone no
    // longer holds back the horizon, so FlushTrack can write it out.
    S.tones.clear();
    FlushTrack();
  }
  S.lastSoundEndUs = S.nowUs;
  S.lastActivityUs = S.nowUs;
  AddEvent(S.nowUs, "tone stop");
}

bool OpPlaySoundLoop(const uint8_t* wave, size_t size) {
  WaveImage img;
  // The image is checked before the playing tone is touched, so a refused one leaves the old tone
  // sounding.
  if (!wave || !ParseWaveImage(wave, size, img) || img.size == 0) {
    AddEvent(S.nowUs, "tone refused");
    return false;
  }
  if (S.toneOn) ToneStops();
  ToneRecord t;
  t.start = Ms(S.nowUs);
  t.playing = true;
  t.hz = EstimateToneHz(img);
  // The whole image is copied, so mixing it later does not depend on the caller's memory.
  t.image.assign(wave, wave + size);
  S.tones.push_back(std::move(t));
  S.toneOn = true;
  S.lastActivityUs = S.nowUs;
  AddEvent(S.nowUs, "tone start " + std::to_string(S.tones.back().hz) + " Hz");
  return true;
}

void OpStopSound() {
  if (S.toneOn) ToneStops();
}

unsigned OpWaveOpen(const WaveFormat& format) {
  // Failures ordered through FailWaveOpen are used up one per call; after that, opening succeeds
  // again.
  if (S.waveFailTimes > 0) {
    --S.waveFailTimes;
    AddEvent(S.nowUs, "wave open failed " + std::to_string(S.waveFailResult));
    return S.waveFailResult;
  }
  S.format = format;
  return WaveOk;
}

unsigned OpWaveWrite(WaveHeader* h) {
  const uint64_t bytesPerSec =
      uint64_t{S.format.samplesPerSec} * S.format.channels * (S.format.bitsPerSample / 8);
  // Keeps the length calculation below from dividing by zero. Fewer than 8 bits per sample also
  // ends here, as the bytes per sample come to 0.
  if (bytesPerSec == 0) return WaveBadFormat;
  if (S.writeFailTimes > 0) {
    --S.writeFailTimes;
    AddEvent(S.nowUs, "wave write failed " + std::to_string(S.writeFailResult));
    return S.writeFailResult;
  }
  QueuedBlock b;
  b.header = h;
  // A block starts when the one before it ends, or now if nothing is queued, so blocks written in
  // time play without a gap.
  b.startUs = S.blocks.empty() ? S.nowUs : std::max(S.nowUs, S.blocks.back().endUs);
  // Length over data rate: 4000 bytes at 8000 Hz, 16 bit, mono is 16000 bytes a second and so
  // 250000 us.
  b.endUs = b.startUs + static_cast<int64_t>(
                            std::llround(static_cast<double>(h->bufferLength) * 1e6 / bytesPerSec));
  WaveRecord r;
  r.format = S.format;
  // Streaming without a sound file: the samples are not needed.
  if (!Streaming() || S.audioOut.file) r.bytes.assign(h->data, h->data + h->bufferLength);
  r.queued = Ms(S.nowUs);
  r.start = Ms(b.startUs);
  r.end = Ms(b.endUs);
  b.record = S.nextRecord++;
  if (Streaming()) S.pendingWaves.push_back(std::move(r));
  else S.waves.push_back(std::move(r));
  S.blocks.push_back(b);
  S.lastActivityUs = S.nowUs;
  AddEvent(S.nowUs, "wave queued " + std::to_string(S.format.samplesPerSec) + " Hz " +
                        std::to_string(S.format.bitsPerSample) + " bit " +
                        std::to_string(S.format.channels) + " ch " +
                        std::to_string(h->bufferLength) + " bytes");
  return WaveOk;
}

unsigned OpWaveReset() {
  int64_t cutUs = 0;
  std::deque<QueuedBlock> blocks;
  // The queue is emptied first, so a block that the program writes when its header comes back
  // joins a new queue and is not cut as well.
  blocks.swap(S.blocks);
  for (const QueuedBlock& b : blocks) {
    WaveRecord& r = Record(b.record);
    // A playing block is cut from now, a waiting one in full. At 1500 ms, blocks of 1000-2000 and
    // 2000-3000 lose 500 and 1000 ms; the second one ends where it starts.
    int64_t from = std::max(b.startUs, S.nowUs);
    if (b.endUs > from) {
      cutUs += b.endUs - from;
      r.cut = true;
      r.end = Ms(from);
    }
    r.done = true;
  }
  if (!blocks.empty()) S.lastSoundEndUs = S.nowUs;
  S.lastActivityUs = S.nowUs;
  // One pending record for each block taken from the queue; both are added together in
  // OpWaveWrite. Without streaming this does nothing.
  for (size_t i = 0; i < blocks.size(); ++i) ReleaseOldestWave();
  FlushTrack();
  AddEvent(S.nowUs, "wave reset cut " + std::to_string((cutUs + 500) / 1000) + " ms");
  for (const QueuedBlock& b : blocks) WaveBlockDone(b.header);
  return WaveOk;
}

unsigned OpWaveClose() { return S.blocks.empty() ? WaveOk : WaveStillPlaying; }

bool OpClipboardSet(const std::string& text) {
  if (S.clipboardFails) return false;
  S.clipboard = text;
  S.clipboardHasText = true;
  return true;
}

// The return value tells whether the clipboard could be read. An empty clipboard is a success with
// hasText false.
bool OpClipboardGet(std::string& text, bool& hasText) {
  if (S.clipboardFails) return false;
  hasText = S.clipboardHasText;
  text = S.clipboardHasText ? S.clipboard : std::string();
  return true;
}

bool OpShellOpen(const std::string& target) {
  AddEvent(S.nowUs, "shell open " + cp1252::ToUtf8(target));
  return S.shellOpenResult;
}

bool OpShellExecute(const std::string& program, const std::string& parameter,
                    const std::string& directory) {
  S.shellExecutes.push_back(ShellRecord{program, parameter, directory});
  AddEvent(S.nowUs, "shell execute " + cp1252::ToUtf8(program) + " | " +
                        cp1252::ToUtf8(parameter) + " | in " + cp1252::ToUtf8(directory));
  return S.shellOpenResult;
}

void OpMessageBox(const std::string& text, const std::string& caption) {
  std::string t = cp1252::ToUtf8(text), c = cp1252::ToUtf8(caption);
  std::fprintf(stderr, "teclora: message box \"%s\": %s\n", c.c_str(), t.c_str());
  AddEvent(S.nowUs, "message box " + c + ": " + t);
}

// Streaming: the files are opened at the start and written as the run goes.
void OpenStreams() {
  if (!S.options.eventsFile.empty()) {
    // Written under a name of its own and renamed in FinishStreams, so the events file appears
    // under its real name only once complete. The process number keeps runs at the same time
    // apart.
    S.eventsTemp = S.options.eventsFile + ".tmp-" + std::to_string(ProcessNumber());
    S.eventsOut = std::fopen(S.eventsTemp.c_str(), "wb");
    if (!S.eventsOut) S.eventsError = std::strerror(errno);
  }
  if (!S.options.audioOutFile.empty()) OpenTrackFile(S.audioOut, S.options.audioOutFile);
}

void FinishStreams() {
  if (!S.options.eventsFile.empty()) {
    if (S.eventsOut) {
      // Buffered lines may reach the disk only at the close, so its failure counts as a write
      // error unless an earlier one is already noted.
      if (std::fclose(S.eventsOut) != 0 && S.eventsError.empty()) S.eventsError = std::strerror(errno);
      S.eventsOut = nullptr;
      std::error_code ec;
      if (S.eventsError.empty()) std::filesystem::rename(S.eventsTemp, S.options.eventsFile, ec);
      if (ec) S.eventsError = ec.message();
      if (!S.eventsError.empty()) std::remove(S.eventsTemp.c_str());
    }
    if (!S.eventsError.empty()) {
      std::fprintf(stderr, "teclora: cannot write the events file %s: %s\n", S.options.eventsFile.c_str(),
                   S.eventsError.c_str());
      S.outputFailed = true;
    }
  }
  if (S.options.audioOutFile.empty()) return;
  // What still sounds at the end is mixed as RenderAudio would: blocks to
  // their planned end, a playing tone to the end of everything.
  double endMs = static_cast<double>(Now());
  for (const WaveRecord& w : S.pendingWaves) endMs = std::max(endMs, w.end);
  // Blocks already released are no longer in pendingWaves, but the track must still reach to the
  // end of the last of them.
  endMs = std::max(endMs, S.lastSoundMs);
  std::string error;
  if (S.audioOut.file) {
    if (S.toneOn && !S.tones.empty()) MixTone(S.track, S.tones.back().image, S.tones.back().start, endMs);
    for (const WaveRecord& w : S.pendingWaves) MixWave(S.track, w.format, w.bytes, w.start, w.end);
    WriteSamples(S.audioOut, TakeSamples(S.track, SampleAt(endMs)));
  }
  if (!CloseTrackFile(S.audioOut, error)) {
    std::fprintf(stderr, "teclora: cannot write the audio file %s: %s\n", S.options.audioOutFile.c_str(),
                 error.c_str());
    S.outputFailed = true;
  }
}

void OpFinish(int code) {
  // Logged before any output is written, so the exit line is part of the events file.
  AddEvent(S.nowUs, "exit " + std::to_string(code));
  std::string error;
  if (Streaming()) {
    FinishStreams();
  } else {
    if (!S.options.eventsFile.empty() && !WriteFileSafely(S.options.eventsFile, EventsText(), error)) {
      std::fprintf(stderr, "teclora: cannot write the events file %s: %s\n", S.options.eventsFile.c_str(),
                   error.c_str());
      S.outputFailed = true;
    }
  }
  if (!Streaming() && !S.options.audioOutFile.empty() && !WriteAudio(S.options.audioOutFile, error)) {
    std::fprintf(stderr, "teclora: cannot write the audio file %s: %s\n", S.options.audioOutFile.c_str(),
                 error.c_str());
    S.outputFailed = true;
  }
  // The screen is printed if a window ever existed, even if it is destroyed by now; a run that
  // made none prints nothing.
  if (S.everCreated) {
    std::fputs(ScreenText().c_str(), stdout);
    if (std::fflush(stdout) != 0) {
      std::fprintf(stderr, "teclora: cannot write the screen to standard output\n");
      S.outputFailed = true;
    }
  }
}

// Exit calls this after OpFinish, so a failed output file replaces the program's own exit code.
int OpExitCode(int code) { return S.outputFailed ? ExitOutputFailed : code; }

BackendOps MakeOps() {
  BackendOps o;
  o.name = "headless";
  o.gather = OpGather;
  o.wait = OpWait;
  o.sleep = OpSleep;
  o.tickCount = OpTickCount;
  o.localTime = OpLocalTime;
  o.createWindow = OpCreateWindow;
  o.destroyWindow = OpDestroyWindow;
  o.showWindow = OpShowWindow;
  o.setTitle = OpSetTitle;
  o.clientSize = OpClientSize;
  o.isActive = OpIsActive;
  o.windowRect = OpWindowRect;
  o.metrics = OpMetrics;
  o.present = OpPresent;
  o.createFont = OpCreateFont;
  o.deleteFont = OpDeleteFont;
  o.fontMetrics = OpFontMetrics;
  o.drawText = OpDrawText;
  o.fillRect = OpFillRect;
  o.copyPixels = OpCopyPixels;
  o.captureClient = OpCaptureClient;
  o.stretchCaptured = OpStretchCaptured;
  o.releaseCaptured = OpReleaseCaptured;
  o.caret = OpCaret;
  o.messageBeep = OpMessageBeep;
  o.playSoundLoop = OpPlaySoundLoop;
  o.stopSound = OpStopSound;
  o.waveOpen = OpWaveOpen;
  o.waveWrite = OpWaveWrite;
  o.waveReset = OpWaveReset;
  o.waveClose = OpWaveClose;
  o.clipboardSet = OpClipboardSet;
  o.clipboardGet = OpClipboardGet;
  o.shellOpen = OpShellOpen;
  o.shellExecute = OpShellExecute;
  o.messageBox = OpMessageBox;
  o.finish = OpFinish;
  o.exitCode = OpExitCode;
  o.trace = Note;
  return o;
}

// One constant table for the whole process: a restart replaces the state in S, while pointers to
// the table stay valid.
const BackendOps kOps = MakeOps();

bool ReadFile(const std::string& path, std::string& out) { return ReadRegularFile(path, out); }

}  // namespace

// ------------------------------------------------------------ test API

void Reset() {
  // A fresh backend, and the common core's window, device and queue
  // forgotten: blocks still queued belong to code that has gone and are
  // dropped unreturned.
  StartOptions o;
  o.backend = Backend::Headless;
  Start(o);
  ResetWindow();
  ResetWaveOut();
  ResetMessages();
}

bool LoadScript(const std::string& text, std::string& error) {
  std::vector<ScriptItem> items;
  bool ok = ParseKeyScript(text, items, error);
  S.items = std::move(items);
  S.nextItem = 0;
  // The first timed item counts its wait from the loading of the script, not from the start of the
  // run.
  S.lastItemUs = S.nowUs;
  S.scriptLoaded = true;
  return ok;
}

// Covers items and input held here; messages already moved to the common queue may still be
// unhandled.
bool ScriptDone() { return S.nextItem >= S.items.size() && S.input.empty(); }

uint64_t Now() { return static_cast<uint64_t>(S.nowUs / 1000); }

const std::vector<Event>& Events() { return S.events; }

void Note(const std::string& what) { AddEvent(S.nowUs, what); }

std::string EventsText() {
  std::string out;
  for (const Event& e : S.events) out += std::to_string(e.ms) + " " + e.what + "\n";
  return out;
}

const std::vector<ToneRecord>& Tones() { return S.tones; }
const std::vector<WaveRecord>& Waves() { return S.waves; }

void FailWaveOpen(unsigned result, int times) {
  S.waveFailResult = result;
  S.waveFailTimes = times;
}

void FailWaveWrite(unsigned result, int times) {
  S.writeFailResult = result;
  S.writeFailTimes = times;
}

Cell CellAt(int column, int row) {
  const Cell* c = CellPtr(column, row);
  return c ? *c : Cell{};
}

// In Windows-1252, without trailing spaces, so a blank row comes back empty and the Screen item
// leaves it out. ScreenText keeps such rows as empty lines.
std::string RowText(int row) {
  std::string s;
  for (int c = 0; c < S.gridCols; ++c) s += CellAt(c, row).ch;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string ScreenText() {
  std::vector<std::string> rows;
  for (int r = 0; r < S.gridRows; ++r) rows.push_back(RowText(r));
  std::string out;
  for (const std::string& r : rows) out += cp1252::ToUtf8(r) + "\n";
  return out;
}

size_t DrawTextCalls() { return S.drawCalls; }
CaretInfo Caret() { return S.caret; }
void SetFocus(bool focused) { PostFocus(focused); }
void SetFontsAvailable(bool available) { S.fontsAvailable = available; }

void SetClipboard(const std::string& text) {
  S.clipboard = text;
  S.clipboardHasText = true;
}

void ClearClipboard() {
  S.clipboard.clear();
  S.clipboardHasText = false;
}

void SetClipboardFails(bool fails) { S.clipboardFails = fails; }
bool ClipboardHasText() { return S.clipboardHasText; }
std::string ClipboardText() { return S.clipboard; }
void SetShellOpenResult(bool ok) { S.shellOpenResult = ok; }
const std::vector<ShellRecord>& ShellExecutes() { return S.shellExecutes; }
void SetClockStart(const LocalTime& start) { S.clockStart = start; }

bool ParseClock(const std::string& text, LocalTime& out) {
  // Exactly "dddd-dd-dd dd:dd".
  static const char shape[] = "0000-00-00 00:00";
  if (text.size() != sizeof shape - 1) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (shape[i] == '0' ? !digit : text[i] != shape[i]) return false;
  }
  // The shape check has left only digits at these places, so stoi cannot fail.
  auto num = [&](size_t at, size_t n) { return std::stoi(text.substr(at, n)); };
  LocalTime t;
  t.year = num(0, 4);
  t.month = num(5, 2);
  t.day = num(8, 2);
  t.hour = num(11, 2);
  t.minute = num(14, 2);
  if (t.year < 1 || t.month < 1 || t.month > 12 || t.day < 1 || t.hour > 23 || t.minute > 59) return false;
  // The day must exist: it survives the round trip through the calendar.
  int y = 0, m = 0, d = 0;
  const int64_t days = DaysFromCivil(t.year, t.month, t.day);
  CivilFromDays(days, y, m, d);
  // 2023-02-30 comes back as 2023-03-02 and is refused. The out parameter is written only after
  // this check, so a bad text leaves the caller's time as it was.
  if (y != t.year || m != t.month || d != t.day) return false;
  t.weekday = static_cast<int>(((days % 7) + 11) % 7);
  out = t;
  return true;
}

void SetToggle(int vk, bool on) {
  if (vk < 0 || vk > 255) return;
  // Set in both places, as the script's keyboard and the common key state are kept apart; no key
  // message is sent.
  S.keyToggle[vk] = on ? 1 : 0;
  SetKeyToggle(vk, on);
}

}  // namespace headless

bool ParseLocalTime(const std::string& text, LocalTime& out) { return headless::ParseClock(text, out); }

const BackendOps* HeadlessBackend(const StartOptions& options) {
  using namespace headless;
  // Closed before S is replaced, which would lose the handles of a run that was not finished.
  if (S.eventsOut) std::fclose(S.eventsOut);
  if (S.audioOut.file) std::fclose(S.audioOut.file);
  S = TState{};
  S.options = options;
  if (!options.clockStart.empty() && !ParseClock(options.clockStart, S.clockStart)) {
    std::fprintf(stderr, "teclora: --clock %s: not a time YYYY-MM-DD HH:MM\n", options.clockStart.c_str());
    // A null result means the options could not be used; the reason has been printed already.
    return nullptr;
  }
  if (Streaming()) OpenStreams();
  if (!options.keyFile.empty()) {
    std::string text, error;
    if (!ReadFile(options.keyFile, text)) {
      std::fprintf(stderr, "teclora: cannot read the key file %s\n", options.keyFile.c_str());
      return nullptr;
    }
    if (!LoadScript(text, error)) {
      std::fprintf(stderr, "teclora: %s: %s\n", options.keyFile.c_str(), error.c_str());
      return nullptr;
    }
  }
  return &kOps;
}

}  // namespace plat
