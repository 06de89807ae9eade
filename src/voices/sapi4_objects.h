// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The version-4 speech service as the adapter sees it: reference-counted
// objects with the members the adapter calls (audio destination, engine
// enumerator, speech central, attributes) and the two notification sinks it
// implements. A provider stands behind them: the real one speaks with the
// installed espeak-ng voices, the double runs on the virtual clock for tests.
#include <cstdint>
#include <string>
#include <vector>

namespace sapi4 {

using HResult = int32_t;
constexpr HResult Ok = 0;
constexpr HResult False = 1;  // success, but nothing (more) to give
constexpr HResult Fail = static_cast<HResult>(0x80004005);
constexpr HResult NoInterface = static_cast<HResult>(0x80004002);
constexpr HResult ClassNotRegistered = static_cast<HResult>(0x80040154);
inline bool Failed(HResult r) { return r < 0; }

struct Guid {
  uint32_t data1 = 0;
  uint16_t data2 = 0, data3 = 0;
  uint8_t data4[8] = {};
  bool operator==(const Guid& o) const {
    if (data1 != o.data1 || data2 != o.data2 || data3 != o.data3) return false;
    for (int i = 0; i < 8; ++i)
      if (data4[i] != o.data4[i]) return false;
    return true;
  }
};

extern const Guid CLSID_MMAudioDest;
extern const Guid IID_IAudioMultiMediaDevice;
extern const Guid CLSID_TTSEnumerator;
extern const Guid IID_ITTSEnumA;
extern const Guid IID_ITTSNotifySinkA;
extern const Guid IID_ITTSBufNotifySink;
extern const Guid IID_ITTSAttributesA;

// Class-context flags of the creation call.
enum : uint32_t { ClsctxInprocServer = 1, ClsctxInprocHandler = 2, ClsctxLocalServer = 4 };
constexpr uint32_t CharsetText = 0;

struct IUnknown {
  virtual HResult QueryInterface(const Guid& iid, void** out) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

// Counted references for an object of ours; it deletes itself at the last
// release.
template <typename Interface>
class Counted : public Interface {
 public:
  uint32_t AddRef() override { return ++refs_; }
  uint32_t Release() override {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~Counted() = default;

 private:
  uint32_t refs_ = 1;
};

struct IAudioMultiMediaDevice : IUnknown {};

// What the enumerator says of one installed voice.
struct TTSMODEINFOA {
  Guid engineId;
  char mfgName[262] = {};
  char productName[262] = {};
  Guid modeId;
  char modeName[262] = {};
  uint16_t language = 0;
  char dialect[262] = {};
  char speaker[262] = {};
  char style[262] = {};
  uint16_t gender = 0;
  uint16_t age = 0;
  uint32_t features = 0;
  uint32_t interfaces = 0;
  uint32_t engineFeatures = 0;
};

struct ITTSNotifySinkA : IUnknown {
  virtual HResult AttribChanged(uint32_t attribute) = 0;
  virtual HResult AudioStart(uint64_t timeStamp) = 0;
  virtual HResult AudioStop(uint64_t timeStamp) = 0;
  virtual HResult Visual(uint64_t timeStamp, char c1, char c2, uint32_t flags, const void* mouth) = 0;
};

struct ITTSBufNotifySink : IUnknown {
  virtual HResult TextDataDone(uint64_t timeStamp, uint32_t flags) = 0;
  virtual HResult TextDataStarted(uint64_t timeStamp) = 0;
  virtual HResult BookMark(uint64_t timeStamp, uint32_t mark) = 0;
  virtual HResult WordPosition(uint64_t timeStamp, uint32_t byteOffset) = 0;
};

struct ITTSAttributesA : IUnknown {
  virtual HResult SpeedSet(uint32_t speed) = 0;
  virtual HResult PitchSet(uint16_t pitch) = 0;
};

struct SData {
  const void* data = nullptr;
  uint32_t size = 0;
};

struct ITTSCentralA : IUnknown {
  virtual HResult TextData(uint32_t charset, uint32_t flags, SData text, IUnknown* sink, const Guid& sinkIid) = 0;
  virtual HResult AudioReset() = 0;
  virtual HResult Register(IUnknown* sink, const Guid& sinkIid, uint32_t* key) = 0;
  virtual HResult UnRegister(uint32_t key) = 0;
};

struct ITTSEnumA : IUnknown {
  virtual HResult Reset() = 0;
  virtual HResult Next(uint32_t count, TTSMODEINFOA* modes, uint32_t* fetched) = 0;
  virtual HResult Select(const Guid& modeId, ITTSCentralA** central, IUnknown* audio) = 0;
};

// The object factory, as the service registers its classes.
struct Provider {
  const char* name = "";
  HResult (*createInstance)(const Guid& clsid, uint32_t context, const Guid& iid, void** out) = nullptr;
};
// The provider that CoCreateInstance uses (the real one unless replaced).
void UseProvider(const Provider* provider);
const Provider* CurrentProvider();
HResult CoCreateInstance(const Guid& clsid, uint32_t context, const Guid& iid, void** out);

// The real provider: the installed espeak-ng voices, Portuguese first;
// speech is made on the service's own thread and played through wave
// playback, notifications come back through the message pump.
const Provider* EspeakProvider();

// What went wrong with the service, in the user's words (Windows-1252):
// why it could not start, or why it stopped speaking. Empty while it works.
// Set by a provider; the adapter reads it.
std::string ServiceProblem();
void SetServiceProblem(const std::string& why);

}  // namespace sapi4

// The double: a provider on the program's own thread with a voice list of
// the test's choosing, failures on demand and a log of every call made to
// it. Its voices sound a tone for each text (60 ms per character).
namespace sapi4::fake {
struct Failures {
  bool audioDest = false, enumerator = false, select = false, registerSink = false, attributes = false,
       textData = false;
  int synthesisFailsAt = 0;  // the n-th text made fails as a broken service's would (1-based; 0 never)
  int nextFailsAt = 0;  // the n-th Next call fails (1-based; 0 never)
};
void Install(const std::vector<std::string>& voices);
Failures& Fail();
std::vector<std::string>& Log();
}  // namespace sapi4::fake
