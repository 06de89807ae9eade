// SPDX-License-Identifier: GPL-3.0-or-later
// The version-4 service on Windows: the system's own objects through COM,
// behind the adapter's interfaces. Each object of ours holds one of the
// system's and forwards to it; the adapter's two sinks reach the engine as
// small COM objects of ours that forward back to them.
//
// The engine lives in this thread's apartment, so its notifications arrive
// here while the program pumps messages. Each one also posts the console
// window a wake-up: a caller blocked until the next message then polls the
// voice again instead of waiting for a key.
#include "platform/win32_api.h"

#include <objbase.h>

#include "voices/win32/sapi4_com.h"

#include "console/window.h"
#include "platform/platform.h"
#include "voices/sapi4_objects.h"

#include <algorithm>
#include <cstring>

namespace sapi4 {

namespace {

GUID ToCom(const Guid& g) {
  GUID r;
  r.Data1 = g.data1;
  r.Data2 = g.data2;
  r.Data3 = g.data3;
  std::memcpy(r.Data4, g.data4, sizeof r.Data4);
  return r;
}

Guid FromCom(const GUID& g) {
  Guid r;
  r.data1 = g.Data1;
  r.data2 = g.Data2;
  r.data3 = g.Data3;
  std::memcpy(r.data4, g.Data4, sizeof r.data4);
  return r;
}

// A text field of the system's record into ours, cut to fit and ended.
template <size_t To, size_t From>
void CopyText(char (&to)[To], const char (&from)[From]) {
  const size_t n = strnlen(from, std::min(From, To - 1));
  std::memcpy(to, from, n);
  to[n] = '\0';
}

void WakeTheWindow() { plat::PostMessage(window::State.ConsoleWindow, plat::MsgVoiceWake, 0, 0); }

// ------------------------------------------------------------ our sinks, as the engine sees them

template <typename ComSink, typename Sink>
class SinkBridge : public ComSink {
 public:
  SinkBridge(Sink* sink, const GUID& iid) : sink_(sink), iid_(iid) { sink_->AddRef(); }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, iid_)) {
      *out = static_cast<ComSink*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&refs_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

 protected:
  virtual ~SinkBridge() { sink_->Release(); }
  // What the sink answered, after waking the window.
  HRESULT Told(HResult r) {
    WakeTheWindow();
    return r;
  }
  Sink* sink_;

 private:
  GUID iid_;
  LONG refs_ = 1;
};

class NotifyBridge final : public SinkBridge<com::ITTSNotifySinkA, ITTSNotifySinkA> {
 public:
  explicit NotifyBridge(sapi4::ITTSNotifySinkA* s) : SinkBridge(s, com::IID_ITTSNotifySinkA) {}
  HRESULT STDMETHODCALLTYPE AttribChanged(DWORD a) override { return Told(sink_->AttribChanged(a)); }
  HRESULT STDMETHODCALLTYPE AudioStart(com::QWORD t) override { return Told(sink_->AudioStart(t)); }
  HRESULT STDMETHODCALLTYPE AudioStop(com::QWORD t) override { return Told(sink_->AudioStop(t)); }
  HRESULT STDMETHODCALLTYPE Visual(com::QWORD t, char ipa, char engine, DWORD hints, com::TTSMOUTH* m) override {
    return sink_->Visual(t, ipa, engine, hints, m);  // changes nothing the program waits for
  }
};

class BufBridge final : public SinkBridge<com::ITTSBufNotifySink, ITTSBufNotifySink> {
 public:
  explicit BufBridge(sapi4::ITTSBufNotifySink* s) : SinkBridge(s, com::IID_ITTSBufNotifySink) {}
  HRESULT STDMETHODCALLTYPE TextDataDone(com::QWORD t, DWORD flags) override {
    return Told(sink_->TextDataDone(t, flags));
  }
  HRESULT STDMETHODCALLTYPE TextDataStarted(com::QWORD t) override { return Told(sink_->TextDataStarted(t)); }
  HRESULT STDMETHODCALLTYPE BookMark(com::QWORD t, DWORD mark) override { return sink_->BookMark(t, mark); }
  HRESULT STDMETHODCALLTYPE WordPosition(com::QWORD t, DWORD offset) override {
    return sink_->WordPosition(t, offset);
  }
};

// ------------------------------------------------------------ the system's objects, as the adapter sees them

// One of ours holding one of the system's: released with ours.
template <typename Interface, typename Com, const Guid& Iid>
class Held : public Counted<Interface> {
 public:
  explicit Held(Com* com) : com_(com) {}
  HResult QueryInterface(const Guid& iid, void** out) override {
    if (iid == Iid) {
      *out = static_cast<Interface*>(this);
      this->AddRef();
      return Ok;
    }
    *out = nullptr;
    return NoInterface;
  }
  Com* Real() const { return com_; }

 protected:
  ~Held() override { com_->Release(); }
  Com* com_;
};

class AudioDest final : public Held<IAudioMultiMediaDevice, ::IUnknown, IID_IAudioMultiMediaDevice> {
 public:
  using Held::Held;
};

class Attributes final : public Held<ITTSAttributesA, com::ITTSAttributesA, IID_ITTSAttributesA> {
 public:
  using Held::Held;
  HResult SpeedSet(uint32_t speed) override { return com_->SpeedSet(speed); }
  HResult PitchSet(uint16_t pitch) override { return com_->PitchSet(pitch); }
};

class Central final : public Counted<ITTSCentralA> {
 public:
  explicit Central(com::ITTSCentralA* c) : com_(c) {}
  HResult QueryInterface(const Guid& iid, void** out) override {
    *out = nullptr;
    if (!(iid == IID_ITTSAttributesA)) return NoInterface;
    void* p = nullptr;
    const HRESULT r = com_->QueryInterface(com::IID_ITTSAttributesA, &p);
    if (FAILED(r) || !p) return FAILED(r) ? r : NoInterface;
    *out = static_cast<ITTSAttributesA*>(new Attributes(static_cast<com::ITTSAttributesA*>(p)));
    return Ok;
  }
  HResult TextData(uint32_t charset, uint32_t flags, SData text, IUnknown* sink, const Guid& sinkIid) override {
    ::IUnknown* bridge = nullptr;
    if (sink) {
      void* p = nullptr;
      if (!(sinkIid == IID_ITTSBufNotifySink) || Failed(sink->QueryInterface(IID_ITTSBufNotifySink, &p)) || !p)
        return NoInterface;
      auto* s = static_cast<ITTSBufNotifySink*>(p);
      bridge = new BufBridge(s);
      s->Release();
    }
    const com::SDATA data{const_cast<void*>(text.data), text.size};
    // The engine keeps its own reference to the sink while it needs it.
    const HRESULT r = com_->TextData(static_cast<com::VOICECHARSET>(charset), flags, data, bridge, ToCom(sinkIid));
    if (bridge) bridge->Release();
    return r;
  }
  HResult AudioReset() override { return com_->AudioReset(); }
  HResult Register(IUnknown* sink, const Guid& sinkIid, uint32_t* key) override {
    void* p = nullptr;
    if (!sink || !(sinkIid == IID_ITTSNotifySinkA) || Failed(sink->QueryInterface(IID_ITTSNotifySinkA, &p)) || !p)
      return NoInterface;
    auto* s = static_cast<ITTSNotifySinkA*>(p);
    ::IUnknown* bridge = new NotifyBridge(s);
    s->Release();
    DWORD k = 0;
    const HRESULT r = com_->Register(bridge, com::IID_ITTSNotifySinkA, &k);
    bridge->Release();
    if (key) *key = k;
    return r;
  }
  HResult UnRegister(uint32_t key) override { return com_->UnRegister(key); }

 protected:
  ~Central() override { com_->Release(); }

 private:
  com::ITTSCentralA* com_;
};

class Enumerator final : public Held<ITTSEnumA, com::ITTSEnumA, IID_ITTSEnumA> {
 public:
  using Held::Held;
  HResult Reset() override { return com_->Reset(); }
  HResult Next(uint32_t count, TTSMODEINFOA* modes, uint32_t* fetched) override {
    uint32_t n = 0;
    HRESULT r = S_OK;
    while (n < count) {
      // Room to spare, should an engine's record be longer than ours.
      struct {
        com::TTSMODEINFOA mode;
        unsigned char spare[2048];
      } record{};
      ULONG got = 0;
      r = com_->Next(1, &record.mode, &got);
      if (FAILED(r) || r == S_FALSE || got != 1) break;
      Copy(record.mode, modes[n]);
      ++n;
    }
    if (fetched) *fetched = n;
    if (FAILED(r)) return r;
    return n == count ? Ok : False;
  }
  HResult Select(const Guid& modeId, ITTSCentralA** central, IUnknown* audio) override {
    *central = nullptr;
    ::IUnknown* device = nullptr;
    if (audio) {
      auto* ours = dynamic_cast<AudioDest*>(audio);
      if (!ours) return Fail;
      device = ours->Real();
    }
    com::ITTSCentralA* c = nullptr;
    const HRESULT r = com_->Select(ToCom(modeId), &c, device);
    if (FAILED(r) || !c) return FAILED(r) ? r : Fail;
    *central = new Central(c);
    return Ok;
  }

 private:
  static void Copy(const com::TTSMODEINFOA& from, TTSMODEINFOA& to) {
    to = TTSMODEINFOA{};
    to.engineId = FromCom(from.gEngineID);
    CopyText(to.mfgName, from.szMfgName);
    CopyText(to.productName, from.szProductName);
    to.modeId = FromCom(from.gModeID);
    CopyText(to.modeName, from.szModeName);
    to.language = from.language.LanguageID;
    CopyText(to.dialect, from.language.szDialect);
    CopyText(to.speaker, from.szSpeaker);
    CopyText(to.style, from.szStyle);
    to.gender = from.wGender;
    to.age = from.wAge;
    to.features = from.dwFeatures;
    to.interfaces = from.dwInterfaces;
    to.engineFeatures = from.dwEngineFeatures;
  }
};

template <typename Com>
HResult Create(const Guid& clsid, uint32_t context, const Guid& iid, Com** out) {
  *out = nullptr;
  void* p = nullptr;
  const HRESULT r = ::CoCreateInstance(ToCom(clsid), nullptr, context, ToCom(iid), &p);
  if (FAILED(r) || !p) return FAILED(r) ? r : Fail;
  *out = static_cast<Com*>(p);
  return Ok;
}

HResult ComCreate(const Guid& clsid, uint32_t context, const Guid& iid, void** out) {
  *out = nullptr;
  // The program's thread is a single-threaded apartment: what the engine
  // calls back comes through its message queue.
  static thread_local bool initialised = false;
  if (!initialised) {
    const HRESULT r = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(r) && r != RPC_E_CHANGED_MODE) return r;
    initialised = true;
  }
  if (clsid == CLSID_MMAudioDest && iid == IID_IAudioMultiMediaDevice) {
    ::IUnknown* device = nullptr;
    const HResult r = Create(clsid, context, iid, &device);
    if (!Failed(r)) *out = static_cast<IAudioMultiMediaDevice*>(new AudioDest(device));
    return r;
  }
  if (clsid == CLSID_TTSEnumerator && iid == IID_ITTSEnumA) {
    com::ITTSEnumA* e = nullptr;
    const HResult r = Create(clsid, context, iid, &e);
    if (!Failed(r)) *out = static_cast<ITTSEnumA*>(new Enumerator(e));
    return r;
  }
  return ClassNotRegistered;
}

const Provider kCom{"sapi4", ComCreate};

}  // namespace

// On Windows the real service is the system's own.
const Provider* EspeakProvider() { return &kCom; }

}  // namespace sapi4
