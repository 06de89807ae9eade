// SPDX-License-Identifier: GPL-3.0-or-later
// A version-4 speech service of our own, for the tests under Wine where no
// real one is installed: an in-process COM server with the audio
// destination, an enumerator of three voices and a speech central. The
// central "speaks" each text for a while and notifies through messages
// posted to a window of the calling thread, as an engine living in the
// caller's apartment does: the notifications arrive only while the program
// pumps. Every call is appended to the file TECLORA_SAPI4_LOG names.
#include "voices/win32/sapi4_com.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <map>
#include <string>

using namespace sapi4::com;

namespace {

constexpr UINT kSpeakMs = 150;  // each text
constexpr UINT kStopMs = 100;   // from the last text done to the audio stopping
constexpr UINT MsgNext = WM_APP + 1, MsgFlushed = WM_APP + 2;
constexpr UINT_PTR TimerSpoken = 1, TimerStopped = 2;

// Both counts feed DllCanUnloadNow: live objects and LockServer locks must reach 0 before the
// library reports that it may be unloaded.
LONG g_objects = 0, g_locks = 0;
// The window class is registered under this handle in DllMain, and Central has to pass the same
// one to create its window.
HINSTANCE g_module = nullptr;

// The file is opened and closed for each line, so a test can read it between two calls while the
// server stays loaded. The variable is looked up anew each time, so it may change or go away while
// the server runs.
void Log(const std::string& line) {
  char path[MAX_PATH];
  const DWORD n = GetEnvironmentVariableA("TECLORA_SAPI4_LOG", path, sizeof path);
  // 0 means the variable is unset or empty; a result as large as the buffer or larger means the
  // path did not fit. Either way nothing is logged.
  if (n == 0 || n >= sizeof path) return;
  if (FILE* f = std::fopen(path, "ab")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

// Reference counting shared by the server's objects; each live one counts
// towards the server's object count.
class Object {
 public:
  Object() { InterlockedIncrement(&g_objects); }
  // Virtual because Drop deletes through this base; the derived destructor must run too.
  virtual ~Object() { InterlockedDecrement(&g_objects); }
  ULONG Add() { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG Drop() {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

 private:
  // A new object starts with one reference, which belongs to whoever called new: Select and Clone
  // pass it to their caller, CreateInstance gives it up again.
  LONG refs_ = 1;
};

// Object does not derive from IUnknown, so its Add and Drop cannot stand in for the interface's
// pure virtual methods; each COM class forwards them itself.
#define COUNTED                                                         \
  ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }           \
  ULONG STDMETHODCALLTYPE Release() override { return Drop(); }

// Plays nothing. It answers to its two interface identifiers, and Central merely keeps a reference
// to the audio object it is given.
class AudioDest final : public IUnknown, public Object {
 public:
  COUNTED
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IAudioMultiMediaDevice) ? this : nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
};

struct Mode {
  const char* name;
  const char* dialect;
  GUID id;
};
// The order is the numbering: entry 0 is mode 1 in the log and in Central. The names are
// single-byte ANSI text, as the A interfaces carry, hence the escaped byte in the third.
const Mode kModes[] = {
    {"Voz Um", "Brasil", {0x5EC1A001, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 1}}},
    {"Voz Dois", "Portugal", {0x5EC1A001, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 2}}},
    {"Voz Tr\xEAs", "Brasil", {0x5EC1A001, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, 3}}},
};
constexpr ULONG kModeCount = sizeof kModes / sizeof kModes[0];

// ------------------------------------------------------------ the speech central

class Central final : public ITTSCentralA, public ITTSAttributesA, public Object {
 public:
  Central(ULONG mode, IUnknown* audio) : mode_(mode), audio_(audio) {
    if (audio_) audio_->AddRef();
    // Messages sent during creation reach WindowProc before the next line stores the pointer; it
    // finds 0 there and leaves them to the default procedure.
    window_ = CreateWindowExA(0, "TecloraSapi4Engine", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, g_module, nullptr);
    SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~Central() override {
    // Logged before the releases below, so the counts show what the program left behind. After a
    // proper end both kinds of sink should have been given back, and the tests look for 0
    // registered.
    Log("Central released, " + std::to_string(notify_.size()) + " sinks registered, " +
        std::to_string(queue_.size() + flushed_.size()) + " texts left");
    // Cleared before the window goes: DestroyWindow sends messages, and WindowProc would otherwise
    // take a reference on this dying object and delete it a second time on release.
    SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
    for (auto& j : queue_) j.sink->Release();
    for (auto& j : flushed_) j.sink->Release();
    for (auto& n : notify_) n.second->Release();
    if (audio_) audio_->Release();
  }

  ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
  ULONG STDMETHODCALLTYPE Release() override { return Drop(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    // Both interfaces bring their own IUnknown base, so the cast picks one of them. COM needs the
    // same IUnknown pointer on each request to tell whether two pointers mean the same object.
    if (IsEqualGUID(iid, IID_IUnknown)) *out = static_cast<ITTSCentralA*>(this);
    else if (IsEqualGUID(iid, IID_ITTSAttributesA)) *out = static_cast<ITTSAttributesA*>(this);
    else *out = nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }

  // ITTSCentralA
  HRESULT STDMETHODCALLTYPE Inject(const char*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE ModeGet(TTSMODEINFOA* mode) override {
    if (!mode) return E_POINTER;
    *mode = TTSMODEINFOA{};
    // mode_ counts from 1 and the table from 0. The identifier is the one field filled in; the
    // rest stays zero.
    mode->gModeID = kModes[mode_ - 1].id;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Phoneme(VOICECHARSET, DWORD, SDATA, SDATA*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE PosnGet(QWORD* p) override {
    if (p) *p = 0;
    return S_OK;
  }
  // Takes a text into the queue and returns at once. The text itself is just logged; the job keeps
  // the sink, and each text lasts kSpeakMs whatever its length.
  HRESULT STDMETHODCALLTYPE TextData(VOICECHARSET charset, DWORD flags, SDATA text, void* sink, IID iid) override {
    const char* t = static_cast<const char*>(text.pData);
    // dwSize counts the ending zero: "7." comes with size 3. strnlen stops at that zero, or at the
    // size if there is none, so the read stays within the buffer.
    const std::string s = t ? std::string(t, strnlen(t, text.dwSize)) : std::string();
    Log("TextData " + std::to_string(charset) + " " + std::to_string(flags) + " " + std::to_string(text.dwSize) +
        " " + s);
    void* p = nullptr;
    // A successful QueryInterface adds a reference, which the job owns until Done, or the
    // destructor, releases it.
    if (!sink || !IsEqualGUID(iid, IID_ITTSBufNotifySink) ||
        FAILED(static_cast<IUnknown*>(sink)->QueryInterface(IID_ITTSBufNotifySink, &p)))
      return E_INVALIDARG;
    queue_.push_back(Job{static_cast<ITTSBufNotifySink*>(p), false});
    // Posted rather than called, so no notification reaches the caller before TextData has
    // returned.
    PostMessageA(window_, MsgNext, 0, 0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE ToFileTime(QWORD*, FILETIME*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE AudioPause() override {
    Log("AudioPause");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AudioResume() override {
    Log("AudioResume");
    return S_OK;
  }
  // Stops speaking at once but reports later: the jobs wait in flushed_ until the posted message
  // is pumped, so the sinks are called after this method has returned. A MsgNext still waiting
  // from before finds the queue empty and does nothing.
  HRESULT STDMETHODCALLTYPE AudioReset() override {
    Log("AudioReset");
    KillTimer(window_, TimerSpoken);
    KillTimer(window_, TimerStopped);
    for (auto& j : queue_) flushed_.push_back(j);
    queue_.clear();
    PostMessageA(window_, MsgFlushed, 0, 0);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Register(void* sink, IID iid, DWORD* key) override {
    void* p = nullptr;
    if (!sink || !key || !IsEqualGUID(iid, IID_ITTSNotifySinkA) ||
        FAILED(static_cast<IUnknown*>(sink)->QueryInterface(IID_ITTSNotifySinkA, &p)))
      return E_INVALIDARG;
    *key = ++lastKey_;
    // The reference gained from QueryInterface is kept here until UnRegister or the destructor.
    // Keys start at 1 for each central, so the first sink is logged as "Register 1".
    notify_[*key] = static_cast<ITTSNotifySinkA*>(p);
    Log("Register " + std::to_string(*key));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE UnRegister(DWORD key) override {
    auto it = notify_.find(key);
    if (it == notify_.end()) {
      Log("UnRegister " + std::to_string(key) + " unknown");
      return E_INVALIDARG;
    }
    // Release returns the references still held elsewhere; "left 0" in the log tells the test that
    // this was the last one and the sink is gone.
    const ULONG left = it->second->Release();
    notify_.erase(it);
    Log("UnRegister " + std::to_string(key) + " left " + std::to_string(left));
    return S_OK;
  }

  // ITTSAttributesA
  HRESULT STDMETHODCALLTYPE PitchGet(WORD* p) override { return Get(p, pitch_); }
  HRESULT STDMETHODCALLTYPE PitchSet(WORD p) override { return Set("PitchSet", pitch_, p); }
  HRESULT STDMETHODCALLTYPE RealTimeGet(DWORD* r) override { return Get(r, realTime_); }
  HRESULT STDMETHODCALLTYPE RealTimeSet(DWORD r) override { return Set("RealTimeSet", realTime_, r); }
  HRESULT STDMETHODCALLTYPE SpeedGet(DWORD* s) override { return Get(s, speed_); }
  HRESULT STDMETHODCALLTYPE SpeedSet(DWORD s) override { return Set("SpeedSet", speed_, s); }
  HRESULT STDMETHODCALLTYPE VolumeGet(DWORD* v) override { return Get(v, volume_); }
  HRESULT STDMETHODCALLTYPE VolumeSet(DWORD v) override { return Set("VolumeSet", volume_, v); }

  // All speaking happens here, on the thread that created the window. For a single text, MsgNext
  // starts it, TimerSpoken ends it after about 150 ms, and TimerStopped reports the audio stopped
  // about 100 ms later.
  static LRESULT CALLBACK WindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    auto* c = reinterpret_cast<Central*>(GetWindowLongPtrA(w, GWLP_USERDATA));
    if (!c) return DefWindowProcA(w, msg, wp, lp);
    c->AddRef();  // a sink may end the program's hold on us
    switch (msg) {
      case MsgNext: c->StartNext(); break;
      case MsgFlushed: c->Flush(); break;
      case WM_TIMER:
        // Windows timers repeat until killed; each of these is meant to fire once.
        KillTimer(w, wp);
        if (wp == TimerSpoken) c->Spoken();
        if (wp == TimerStopped) c->Stopped();
        break;
      default: c->Release(); return DefWindowProcA(w, msg, wp, lp);
    }
    c->Release();
    return 0;
  }

 private:
  struct Job {
    // An owned reference. Copying a Job does not add one, so a job must sit in one container at a
    // time.
    ITTSBufNotifySink* sink;
    bool started;
  };
  template <typename T, typename V>
  static HRESULT Get(T* out, V v) {
    if (!out) return E_POINTER;
    *out = static_cast<T>(v);
    return S_OK;
  }
  template <typename V, typename T>
  HRESULT Set(const char* name, V& field, T v) {
    // The setters log even a value equal to the current one, so the tests can tell a call from no
    // call. Speed does not alter how long a text takes.
    Log(std::string(name) + " " + std::to_string(v));
    field = v;
    return S_OK;
  }
  void Notify(bool start) {
    for (auto& n : notify_) start ? n.second->AudioStart(0) : n.second->AudioStop(0);
  }
  void StartNext() {
    // Each TextData posts its own MsgNext, so with two texts queued the second message arrives
    // while the first is being spoken. The started flag keeps that text from being announced
    // twice.
    if (queue_.empty() || queue_.front().started) return;
    // A text that comes within kStopMs of the last one continues the same stretch of audio: no
    // AudioStop, and no second AudioStart since playing_ is still true.
    KillTimer(window_, TimerStopped);
    queue_.front().started = true;
    queue_.front().sink->TextDataStarted(0);
    if (!playing_) {
      playing_ = true;
      Notify(true);
    }
    SetTimer(window_, TimerSpoken, kSpeakMs, nullptr);
  }
  // A text that never started gets no callback, just the release of its sink, and is logged as
  // dropped. The caller must have taken the job out of its queue first.
  void Done(Job& j) {
    if (j.started) j.sink->TextDataDone(0, 0);
    Log(std::string(j.started ? "TextDataDone" : "TextDataDropped") + " left " + std::to_string(j.sink->Release()));
  }
  void Spoken() {
    if (queue_.empty()) return;
    Job j = queue_.front();
    // Removed before the sink is called: if the callback led to AudioReset, a job still queued
    // would move to flushed_ and its sink would be released twice.
    queue_.pop_front();
    Done(j);
    if (!queue_.empty()) PostMessageA(window_, MsgNext, 0, 0);
    else SetTimer(window_, TimerStopped, kStopMs, nullptr);
  }
  void Stopped() {
    // Flush comes here even when nothing was playing; the sinks then hear no AudioStop.
    if (!playing_) return;
    playing_ = false;
    Notify(false);
    Log("AudioStop");
  }
  void Flush() {
    std::deque<Job> jobs;
    // Emptied before the callbacks, so a reset made from within one fills a fresh queue instead of
    // changing the one being walked.
    jobs.swap(flushed_);
    for (auto& j : jobs) Done(j);
    Stopped();
  }

  ULONG mode_;
  IUnknown* audio_;
  HWND window_ = nullptr;
  std::deque<Job> queue_, flushed_;
  std::map<DWORD, ITTSNotifySinkA*> notify_;
  DWORD lastKey_ = 0;
  bool playing_ = false;
  WORD pitch_ = 100;
  DWORD speed_ = 150, realTime_ = 0, volume_ = 0xFFFFFFFF;
};

// ------------------------------------------------------------ the enumerator

class Enumerator final : public ITTSEnumA, public Object {
 public:
  // The default serves the class factory, which creates its objects without arguments; Clone
  // passes the current position.
  explicit Enumerator(ULONG next = 0) : next_(next) {}
  COUNTED
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ITTSEnumA) ? this : nullptr;
    if (!*out) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG count, TTSMODEINFOA* modes, ULONG* fetched) override {
    Log("Next");
    ULONG n = 0;
    // Ends at the request or at the last mode. Asking for 5 from position 1 yields 2 and S_FALSE;
    // asking for 1 past the end yields 0 and S_FALSE, and the position stays.
    for (; n < count && next_ < kModeCount; ++n, ++next_) {
      TTSMODEINFOA& m = modes[n];
      m = TTSMODEINFOA{};
      m.gModeID = kModes[next_].id;
      std::snprintf(m.szModeName, sizeof m.szModeName, "%s", kModes[next_].name);
      std::snprintf(m.szMfgName, sizeof m.szMfgName, "%s", "Teclora");
      std::snprintf(m.language.szDialect, sizeof m.language.szDialect, "%s", kModes[next_].dialect);
      m.language.LanguageID = 0x0416;
    }
    if (fetched) *fetched = n;
    return n == count ? S_OK : S_FALSE;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG count) override {
    // From position 2, skipping 5 gives 7, which is cut to 3, the end of the list.
    next_ = next_ + count > kModeCount ? kModeCount : next_ + count;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reset() override {
    Log("Reset");
    next_ = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Clone(ITTSEnumA** copy) override {
    if (!copy) return E_POINTER;
    *copy = new Enumerator(next_);
    return S_OK;
  }
  // The mode identifier, not the enumerator's position, decides the voice. The new central goes
  // out with its first reference, so the caller must release it.
  HRESULT STDMETHODCALLTYPE Select(GUID id, ITTSCentralA** central, IUnknown* audio) override {
    if (!central) return E_POINTER;
    *central = nullptr;
    for (ULONG i = 0; i < kModeCount; ++i)
      if (IsEqualGUID(id, kModes[i].id)) {
        Log("Select " + std::to_string(i + 1) + (audio ? " audio" : " no audio"));
        *central = new Central(i + 1, audio);
        return S_OK;
      }
    Log("Select unknown");
    return E_INVALIDARG;
  }

 private:
  ULONG next_;
};

// ------------------------------------------------------------ the class objects

template <typename T>
class Factory final : public IClassFactory {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IClassFactory) ? this : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  // The factories are not Objects either: being static, they would keep g_objects above 0 and the
  // library could never report itself idle.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }  // static: never freed
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    T* o = new T;
    const HRESULT r = o->QueryInterface(iid, out);
    // Gives up the creation reference. If QueryInterface succeeded, the caller's remains; if it
    // failed, this deletes the object.
    o->Release();
    return r;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
    lock ? InterlockedIncrement(&g_locks) : InterlockedDecrement(&g_locks);
    return S_OK;
  }
};

Factory<AudioDest> g_audioFactory;
Factory<Enumerator> g_enumFactory;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) {
    g_module = module;
    // Done on loading, before any Central can exist, since its constructor needs the class.
    WNDCLASSA wc{};
    wc.lpfnWndProc = Central::WindowProc;
    wc.hInstance = module;
    wc.lpszClassName = "TecloraSapi4Engine";
    RegisterClassA(&wc);
  }
  return TRUE;
}

extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID clsid, REFIID iid, void** out) {
  *out = nullptr;
  IClassFactory* f = nullptr;
  if (IsEqualGUID(clsid, CLSID_MMAudioDest)) f = &g_audioFactory;
  else if (IsEqualGUID(clsid, CLSID_TTSEnumerator)) f = &g_enumFactory;
  else return CLASS_E_CLASSNOTAVAILABLE;
  // Logs the request for the class object; the object itself is made later, by CreateInstance.
  Log(f == &g_audioFactory ? "Create audio destination" : "Create enumerator");
  return f->QueryInterface(iid, out);
}

extern "C" HRESULT WINAPI DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }
