// SPDX-License-Identifier: GPL-3.0-or-later
// The version-4 speech service's objects, with two providers behind them:
// the installed espeak-ng voices (speech made on the service's own thread)
// and a double for tests. Notifications reach the adapter's sinks on the
// program's thread, through posted calls that the message pump runs.
#include "voices/sapi4_objects.h"

#include "console/keyboard.h"
#include "platform/cp1252.h"
#include "platform/platform.h"
#include "voices/voice_player.h"

#ifndef _WIN32
#include <espeak-ng/speak_lib.h>
#endif

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace sapi4 {

namespace {

// How a provider turns a text into samples. Make is called on the program's
// thread; the samples come back through Deliver, at once or later.
struct TVoiceMaker {
  void (*make)(const std::string& voice, int rate, int pitch, const std::string& text, uintptr_t job) = nullptr;
};

class AudioDest : public Counted<IAudioMultiMediaDevice> {
 public:
  HResult QueryInterface(const Guid& iid, void** out) override {
    *out = iid == IID_IAudioMultiMediaDevice ? static_cast<IAudioMultiMediaDevice*>(this) : nullptr;
    if (!*out) return NoInterface;
    AddRef();
    return Ok;
  }
};

class Central;

// One text on its way: which central asked, under which reset generation.
struct TJob {
  Central* central = nullptr;
  unsigned generation = 0;
  std::vector<int16_t> samples;
  uint32_t rate = 22050;
  bool made = false;  // the service's thread has finished with it
  std::string problem;  // why the service could not make it (Windows-1252)
};

class Central : public Counted<ITTSCentralA> {
 public:
  Central(const std::string& voice, const TVoiceMaker& maker, std::vector<std::string>* log)
      : voice_(voice), maker_(maker), log_(log) {}

  HResult QueryInterface(const Guid& iid, void** out) override;
  HResult TextData(uint32_t charset, uint32_t, SData text, IUnknown* sink, const Guid& sinkIid) override;
  HResult AudioReset() override {
    Note("AudioReset");
    ++generation_;
    PlayerReset();
    return Ok;
  }
  HResult Register(IUnknown* sink, const Guid& sinkIid, uint32_t* key) override {
    if (Failing().registerSink && log_) return Fail;
    void* p = nullptr;
    if (!sink || !(sinkIid == IID_ITTSNotifySinkA) || Failed(sink->QueryInterface(IID_ITTSNotifySinkA, &p)))
      return NoInterface;
    if (notify_) notify_->Release();
    notify_ = static_cast<ITTSNotifySinkA*>(p);
    *key = ++lastKey_;
    Note("Register " + std::to_string(*key));
    return Ok;
  }
  HResult UnRegister(uint32_t key) override {
    Note("UnRegister " + std::to_string(key));
    if (key != lastKey_ || !notify_) return Fail;
    notify_->Release();
    notify_ = nullptr;
    return Ok;
  }

  void SetSpeed(uint32_t s) { speed_ = static_cast<int>(s); }
  void SetPitch(uint16_t p) { pitch_ = p; }
  void Note(const std::string& what) {
    if (log_) log_->push_back(what);
  }
  static fake::Failures& Failing() { return fake::Fail(); }

  // On the program's thread, for each text the maker has finished.
  void Deliver(TJob* job);

 protected:
  ~Central() override {
    if (notify_) notify_->Release();
    PlayerReset();
  }

 private:
  struct TBufferSink {
    ITTSBufNotifySink* sink = nullptr;
  };
  static void Started(uintptr_t p);
  static void Ended(uintptr_t p);

  std::string voice_;
  TVoiceMaker maker_;
  std::vector<std::string>* log_;
  ITTSNotifySinkA* notify_ = nullptr;
  uint32_t lastKey_ = 0;
  int speed_ = 0, pitch_ = 0;
  unsigned generation_ = 0;
  friend class Attributes;

 public:
  // The buffer sinks of the texts in flight, oldest first.
  std::deque<ITTSBufNotifySink*> inFlight_;
  unsigned Generation() const { return generation_; }
};

class Attributes : public Counted<ITTSAttributesA> {
 public:
  explicit Attributes(Central* c) : central_(c) { central_->AddRef(); }
  HResult QueryInterface(const Guid& iid, void** out) override {
    *out = iid == IID_ITTSAttributesA ? static_cast<ITTSAttributesA*>(this) : nullptr;
    if (!*out) return NoInterface;
    AddRef();
    return Ok;
  }
  HResult SpeedSet(uint32_t speed) override {
    central_->Note("SpeedSet " + std::to_string(speed));
    central_->SetSpeed(speed);
    return Ok;
  }
  HResult PitchSet(uint16_t pitch) override {
    central_->Note("PitchSet " + std::to_string(pitch));
    central_->SetPitch(pitch);
    return Ok;
  }

 protected:
  ~Attributes() override { central_->Release(); }

 private:
  Central* central_;
};

HResult Central::QueryInterface(const Guid& iid, void** out) {
  *out = nullptr;
  if (iid == IID_ITTSAttributesA) {
    if (log_ && Failing().attributes) return NoInterface;
    *out = static_cast<ITTSAttributesA*>(new Attributes(this));
    return Ok;
  }
  return NoInterface;
}

void PostedDeliver(uintptr_t p) {
  TJob* job = reinterpret_cast<TJob*>(p);
  job->central->Deliver(job);
}

HResult Central::TextData(uint32_t charset, uint32_t, SData text, IUnknown* sink, const Guid& sinkIid) {
  if (charset != CharsetText || !text.data || text.size == 0) return Fail;
  std::string t(static_cast<const char*>(text.data), strnlen(static_cast<const char*>(text.data), text.size));
  Note("TextData " + t);
  if (log_ && Failing().textData) return Fail;
  void* p = nullptr;
  if (!sink || !(sinkIid == IID_ITTSBufNotifySink) || Failed(sink->QueryInterface(IID_ITTSBufNotifySink, &p)))
    return NoInterface;
  auto* bufSink = static_cast<ITTSBufNotifySink*>(p);
  bufSink->TextDataStarted(0);
  inFlight_.push_back(bufSink);
  AddRef();  // held by the job until it is delivered
  auto* job = new TJob{this, generation_, {}, 22050, false, {}};
  maker_.make(voice_, speed_, pitch_, t, reinterpret_cast<uintptr_t>(job));
  return Ok;
}

void Central::Started(uintptr_t p) {
  auto* c = reinterpret_cast<Central*>(p);
  if (c->notify_) c->notify_->AudioStart(0);
}

void Central::Ended(uintptr_t p) {
  auto* c = reinterpret_cast<Central*>(p);
  // Silenced for a key: texts still being made are dropped when they come.
  if (KeyAvailable()) ++c->generation_;
  if (c->notify_) c->notify_->AudioStop(0);
  if (!c->inFlight_.empty()) {
    ITTSBufNotifySink* s = c->inFlight_.front();
    c->inFlight_.pop_front();
    s->TextDataDone(0, 0);
    s->Release();
  }
  c->Release();
}

void Central::Deliver(TJob* job) {
  if (!job->problem.empty()) SetServiceProblem(job->problem);
  if (job->generation != generation_ || !job->problem.empty()) {
    // Reset while it was being made, or never made: done without a sound.
    if (!inFlight_.empty()) {
      inFlight_.front()->TextDataDone(0, 0);
      inFlight_.front()->Release();
      inFlight_.pop_front();
    }
    Release();
  } else {
    TUtterance u;
    u.samples = std::move(job->samples);
    u.rate = job->rate;
    u.owner = reinterpret_cast<uintptr_t>(this);
    u.started = Started;
    u.ended = Ended;
    PlayerQueue(std::move(u));
  }
  delete job;
}

// ------------------------------------------------------------ enumerator

struct TMode {
  std::string name, identifier, language;
};

class Enumerator : public Counted<ITTSEnumA> {
 public:
  Enumerator(std::vector<TMode> modes, TVoiceMaker maker, std::vector<std::string>* log)
      : modes_(std::move(modes)), maker_(maker), log_(log) {}
  HResult QueryInterface(const Guid& iid, void** out) override {
    *out = iid == IID_ITTSEnumA ? static_cast<ITTSEnumA*>(this) : nullptr;
    if (!*out) return NoInterface;
    AddRef();
    return Ok;
  }
  HResult Reset() override {
    next_ = 0;
    return Ok;
  }
  HResult Next(uint32_t count, TTSMODEINFOA* modes, uint32_t* fetched) override {
    ++calls_;
    if (log_) log_->push_back("Next");
    if (log_ && fake::Fail().nextFailsAt == calls_) return Fail;
    uint32_t n = 0;
    while (n < count && next_ < modes_.size()) {
      Fill(modes[n], next_);
      ++n;
      ++next_;
    }
    if (fetched) *fetched = n;
    return n == count ? Ok : False;
  }
  HResult Select(const Guid& modeId, ITTSCentralA** central, IUnknown*) override {
    *central = nullptr;
    const size_t i = modeId.data1;
    if (log_) log_->push_back("Select " + std::to_string(i));
    if ((log_ && fake::Fail().select) || i == 0 || i > modes_.size()) return Fail;
    *central = new Central(modes_[i - 1].identifier, maker_, log_);
    return Ok;
  }

 private:
  void Fill(TTSMODEINFOA& m, size_t i) {
    m = TTSMODEINFOA{};
    m.modeId.data1 = static_cast<uint32_t>(i + 1);  // positions from 1: 0 is no mode
    std::snprintf(m.modeName, sizeof m.modeName, "%s", modes_[i].name.c_str());
    std::snprintf(m.speaker, sizeof m.speaker, "%s", modes_[i].identifier.c_str());
    std::snprintf(m.dialect, sizeof m.dialect, "%s", modes_[i].language.c_str());
  }

  std::vector<TMode> modes_;
  TVoiceMaker maker_;
  std::vector<std::string>* log_;
  size_t next_ = 0;
  int calls_ = 0;
};

HResult Create(const Guid& clsid, const Guid& iid, void** out, std::vector<TMode> (*modes)(), const TVoiceMaker& maker,
               std::vector<std::string>* log) {
  if (clsid == CLSID_MMAudioDest) {
    if (log && fake::Fail().audioDest) return ClassNotRegistered;
    if (!(iid == IID_IAudioMultiMediaDevice)) return NoInterface;
    *out = static_cast<IAudioMultiMediaDevice*>(new AudioDest);
    return Ok;
  }
  if (clsid == CLSID_TTSEnumerator) {
    if (log && fake::Fail().enumerator) return ClassNotRegistered;
    if (!(iid == IID_ITTSEnumA)) return NoInterface;
    *out = static_cast<ITTSEnumA*>(new Enumerator(modes(), maker, log));
    return Ok;
  }
  return ClassNotRegistered;
}

#ifndef _WIN32
// ------------------------------------------------------------- espeak-ng

// espeak-ng is not thread-safe: every call to it is made on the service's
// thread, one text at a time.
struct TEspeakService {
  std::mutex mutex;
  std::condition_variable wake;
  struct TRequest {
    std::string voice, text;
    int rate = 0, pitch = 0;
    uintptr_t job = 0;
  };
  std::deque<TRequest> jobs;
  bool started = false, ready = false, usable = false;
  std::string problem;  // why it cannot speak at all
  std::vector<TMode> modes;
  std::vector<int16_t>* collecting = nullptr;
};

// The library, opened on the service's thread when the voice is first
// chosen: most runs never speak through it.
struct TEspeakLibrary {
  decltype(&espeak_Initialize) Initialize;
  decltype(&espeak_SetSynthCallback) SetSynthCallback;
  decltype(&espeak_ListVoices) ListVoices;
  decltype(&espeak_SetVoiceByName) SetVoiceByName;
  decltype(&espeak_SetParameter) SetParameter;
  decltype(&espeak_Synth) Synth;
};
TEspeakLibrary EspeakLib;

std::string LoadEspeak() {
  TEspeakLibrary& l = EspeakLib;
  return plat::LoadSystemLibrary("libespeak-ng.so.1", "TECLORA_ESPEAK_LIB",
                                 {plat::Symbol("espeak_Initialize", l.Initialize),
                                  plat::Symbol("espeak_SetSynthCallback", l.SetSynthCallback),
                                  plat::Symbol("espeak_ListVoices", l.ListVoices),
                                  plat::Symbol("espeak_SetVoiceByName", l.SetVoiceByName),
                                  plat::Symbol("espeak_SetParameter", l.SetParameter),
                                  plat::Symbol("espeak_Synth", l.Synth)});
}

TEspeakService& Espeak() {
  static auto* s = new TEspeakService;  // lives as long as its thread
  return *s;
}

int Collect(short* wav, int n, espeak_EVENT*) {
  if (wav && n > 0 && Espeak().collecting) Espeak().collecting->insert(Espeak().collecting->end(), wav, wav + n);
  return 0;
}

void EspeakThread() {
  TEspeakService& s = Espeak();
  const std::string unloaded = LoadEspeak();
  // Without its data the library would end the whole program by default.
  const int rate = unloaded.empty()
                       ? EspeakLib.Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT)
                       : 0;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.usable = rate > 0;
    if (!unloaded.empty()) {
      s.problem = W("a biblioteca do espeak-ng não pôde ser carregada (") + unloaded + ")";
    } else if (!s.usable) {
      const char* path = std::getenv("ESPEAK_DATA_PATH");
      s.problem = W("espeak-ng não encontrou os seus dados") +
                  (path ? " (ESPEAK_DATA_PATH=" + cp1252::FromUtf8(path) + ")" : std::string());
    }
    if (s.usable) {
      EspeakLib.SetSynthCallback(Collect);
      // Brazilian Portuguese first, then the other Portuguese voices, then
      // the rest in the library's order.
      std::vector<TMode> br, pt, other;
      for (const espeak_VOICE** v = EspeakLib.ListVoices(nullptr); v && *v; ++v) {
        TMode m{(*v)->name ? (*v)->name : "", (*v)->identifier ? (*v)->identifier : "",
                (*v)->languages ? (*v)->languages + 1 : ""};
        (m.language.rfind("pt-br", 0) == 0 ? br : m.language.rfind("pt", 0) == 0 ? pt : other).push_back(m);
      }
      s.modes = br;
      s.modes.insert(s.modes.end(), pt.begin(), pt.end());
      s.modes.insert(s.modes.end(), other.begin(), other.end());
      if (s.modes.empty()) s.problem = W("espeak-ng não tem nenhuma voz instalada");
    }
    s.ready = true;
  }
  s.wake.notify_all();
  for (;;) {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.wake.wait(lock, [&] { return !s.jobs.empty(); });
    TEspeakService::TRequest r = s.jobs.front();
    s.jobs.pop_front();
    const bool usable = s.usable;
    lock.unlock();
    TJob* job = reinterpret_cast<TJob*>(r.job);
    if (usable) {
      if (EspeakLib.SetVoiceByName(r.voice.c_str()) != EE_OK)
        job->problem = W("espeak-ng não conseguiu carregar a voz ") + cp1252::FromUtf8(r.voice);
      // Speed and pitch 1..10-ish as the settings give them, on espeak-ng's
      // words-per-minute and 0..100 scales; 0 keeps the voice's own.
      EspeakLib.SetParameter(espeakRATE, r.rate > 0 ? std::clamp(80 + r.rate * 20, 80, 450) : espeakRATE_NORMAL, 0);
      EspeakLib.SetParameter(espeakPITCH, r.pitch > 0 ? std::clamp(r.pitch * 5, 0, 100) : 50, 0);
      s.collecting = &job->samples;
      if (job->problem.empty() &&
          EspeakLib.Synth(r.text.c_str(), r.text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_8BIT, nullptr, nullptr) !=
              EE_OK)
        job->problem = W("espeak-ng não conseguiu sintetizar o texto");
      s.collecting = nullptr;
      // A voice whose dictionary is missing loads all the same and says
      // next to nothing: a word that makes no sound is a broken voice.
      const bool hasWord = std::any_of(r.text.begin(), r.text.end(),
                                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
      if (job->problem.empty() && hasWord && job->samples.size() < static_cast<size_t>(rate) / 20)
        job->problem = W("espeak-ng não produziu som com a voz ") + cp1252::FromUtf8(r.voice) +
                       W(" (faltam os dados dela?)");
      job->rate = static_cast<uint32_t>(rate);
    }
    {
      // Posted before it is marked made: a program waiting for it on a
      // virtual clock then finds the delivery queued. The job is not
      // touched after the post (the program's thread may free it).
      std::lock_guard<std::mutex> done(s.mutex);
      job->made = true;
      plat::PostCall(PostedDeliver, r.job);
    }
    s.wake.notify_all();
  }
}

void StartEspeak() {
  TEspeakService& s = Espeak();
  std::unique_lock<std::mutex> lock(s.mutex);
  if (!s.started) {
    s.started = true;
    std::thread(EspeakThread).detach();
  }
  s.wake.wait(lock, [&] { return s.ready; });
}

std::vector<TMode> EspeakModes() {
  StartEspeak();
  std::lock_guard<std::mutex> lock(Espeak().mutex);
  return Espeak().modes;
}

void EspeakMake(const std::string& voice, int rate, int pitch, const std::string& text, uintptr_t job) {
  TEspeakService& s = Espeak();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.jobs.push_back(TEspeakService::TRequest{voice, text, rate, pitch, job});
  }
  s.wake.notify_all();
  // On a virtual clock the text is made before the program goes on, so that
  // its sound takes its place on the timeline however fast the machine is.
  if (plat::VirtualClock()) {
    TJob* j = reinterpret_cast<TJob*>(job);
    std::unique_lock<std::mutex> lock(s.mutex);
    s.wake.wait(lock, [&] { return j->made; });
  }
}

HResult EspeakCreate(const Guid& clsid, uint32_t, const Guid& iid, void** out) {
  if (clsid == CLSID_TTSEnumerator && EspeakModes().empty()) {
    std::lock_guard<std::mutex> lock(Espeak().mutex);
    SetServiceProblem(Espeak().problem);
    return ClassNotRegistered;
  }
  return Create(clsid, iid, out, EspeakModes, TVoiceMaker{EspeakMake}, nullptr);
}

const Provider kEspeak{"espeak-ng", EspeakCreate};
#endif

// ----------------------------------------------------------------- double

constexpr int FakeMsPerChar = 60;  // how long each character of a text sounds
struct TFake {
  std::vector<TMode> Modes;
  fake::Failures Fails;
  std::vector<std::string> Log;
  int Made = 0;  // texts made so far
};
TFake Fake;

std::vector<TMode> FakeModes() { return Fake.Modes; }

// A tone whose length follows the text; handed back at the next pump, as a
// service's own thread would.

void FakeMake(const std::string&, int, int, const std::string& text, uintptr_t p) {
  TJob* job = reinterpret_cast<TJob*>(p);
  job->rate = 22050;
  if (++Fake.Made == Fake.Fails.synthesisFailsAt) {
    job->problem = "the double's synthesis failed";
    plat::PostCall(PostedDeliver, p);
    return;
  }
  const size_t n = text.size() * static_cast<size_t>(FakeMsPerChar) * 22050 / 1000;
  job->samples.resize(n);
  for (size_t i = 0; i < n; ++i)
    job->samples[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 220.0 * static_cast<double>(i) / 22050.0));
  plat::PostCall(PostedDeliver, p);
}

HResult FakeCreate(const Guid& clsid, uint32_t, const Guid& iid, void** out) {
  return Create(clsid, iid, out, FakeModes, TVoiceMaker{FakeMake}, &Fake.Log);
}

const Provider kFake{"double", FakeCreate};

}  // namespace

#ifndef _WIN32
const Provider* EspeakProvider() { return &kEspeak; }
#endif

namespace fake {
void Install(const std::vector<std::string>& voices) {
  Fake = TFake{};
  for (const std::string& v : voices) Fake.Modes.push_back(TMode{v, v, "pt-br"});
  SetServiceProblem("");
  UseProvider(&kFake);
}
Failures& Fail() { return Fake.Fails; }
std::vector<std::string>& Log() { return Fake.Log; }
}  // namespace fake

}  // namespace sapi4
