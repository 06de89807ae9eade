// SPDX-License-Identifier: GPL-3.0-or-later
// The version-5 speech service's voice object and tokens, with two
// providers: the desktop's speech service through libspeechd (it plays the
// sound itself; its end-of-speech events set the completion event from its
// own thread) and a double for tests that plays through wave playback.
#include "voices/sapi5_objects.h"

#include "platform/cp1252.h"
#include "platform/platform.h"
#include "voices/voice_player.h"

#ifndef _WIN32
#include <speech-dispatcher/libspeechd.h>
#include <poll.h>
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>

namespace sapi5 {

namespace {

struct TState {
  const Provider* UsedProvider = nullptr;  // none: speech-dispatcher
  std::string Problem;                     // why the last voice could not be made
};
TState State;

// --------------------------------------------------------------- tokens

class Token final : public ISpeechObjectToken {
 public:
  explicit Token(std::string name) : name_(std::move(name)) {}
  HResult GetAttribute(const std::string& attribute, std::string& value) override {
    if (attribute != "Name") return Fail;
    value = name_;
    return Ok;
  }
  void Release() override { delete this; }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
};

class Tokens final : public ISpeechObjectTokens {
 public:
  explicit Tokens(std::vector<std::string> names) : names_(std::move(names)) {}
  HResult Count(long& count) override {
    count = static_cast<long>(names_.size());
    return Ok;
  }
  HResult Item(long index, ISpeechObjectToken*& token) override {
    token = nullptr;
    if (index < 0 || index >= static_cast<long>(names_.size())) return Fail;
    token = new Token(names_[static_cast<size_t>(index)]);
    return Ok;
  }
  void Release() override { delete this; }

 private:
  std::vector<std::string> names_;
};

#ifndef _WIN32
// ------------------------------------------------------ speech-dispatcher

// The library, opened when the voice is first chosen: most runs never
// speak through it.
struct TSpeechdLibrary {
  decltype(&spd_open2) open2;
  decltype(&spd_close) close;
  decltype(&spd_say) say;
  decltype(&spd_cancel_all) cancel_all;
  decltype(&spd_set_notification_on) set_notification_on;
  decltype(&spd_set_synthesis_voice) set_synthesis_voice;
  decltype(&spd_set_voice_rate) set_voice_rate;
  decltype(&spd_list_synthesis_voices) list_synthesis_voices;
  decltype(&free_spd_voices) free_voices;
};
TSpeechdLibrary SpdLib;

// Why the library cannot be used; empty once it is loaded.
const std::string& SpeechdUnloaded() {
  static const std::string why = [] {
    TSpeechdLibrary& l = SpdLib;
    return plat::LoadSystemLibrary("libspeechd.so.2", "TECLORA_SPEECHD_LIB",
                                   {plat::Symbol("spd_open2", l.open2),
                                    plat::Symbol("spd_close", l.close),
                                    plat::Symbol("spd_say", l.say),
                                    plat::Symbol("spd_cancel_all", l.cancel_all),
                                    plat::Symbol("spd_set_notification_on", l.set_notification_on),
                                    plat::Symbol("spd_set_synthesis_voice", l.set_synthesis_voice),
                                    plat::Symbol("spd_set_voice_rate", l.set_voice_rate),
                                    plat::Symbol("spd_list_synthesis_voices", l.list_synthesis_voices),
                                    plat::Symbol("free_spd_voices", l.free_voices)});
  }();
  return why;
}

class DispatcherVoice;

// The connection's state, shared with the library's event thread under
// mutex. It has no reset: the event thread may hold or wait on the lock at
// any time, speaking belongs to the live voice (its Release clears it), and
// the voices are listed once a run on purpose (asking takes about a second).
struct TDispatcherState {
  std::mutex mutex;
  std::condition_variable changed;  // an end or cancel event came
  bool listed = false;
  std::vector<std::string> voices;
  DispatcherVoice* speaking = nullptr;  // the one voice whose events count
};
// Never destroyed: the event thread of a voice still open at exit may yet
// take the lock.
TDispatcherState& Spd = *new TDispatcherState;

class DispatcherVoice final : public ISpeechVoice {
 public:
  explicit DispatcherVoice(SPDConnection* c) : connection_(c), done_(plat::CreateEvent(true, true)) {
    std::lock_guard<std::mutex> lock(Spd.mutex);
    Spd.speaking = this;
    connection_->callback_begin = OnEvent;
    connection_->callback_end = OnEvent;
    connection_->callback_cancel = OnEvent;
    SpdLib.set_notification_on(connection_, SPD_BEGIN);
    SpdLib.set_notification_on(connection_, SPD_END);
    SpdLib.set_notification_on(connection_, SPD_CANCEL);
  }
  HResult SetEventInterests(long) override { return Ok; }
  HResult GetVoices(const std::string&, const std::string&, ISpeechObjectTokens*& tokens) override {
    std::lock_guard<std::mutex> lock(Spd.mutex);
    tokens = new Tokens(Spd.voices);
    return Ok;
  }
  HResult SetVoice(ISpeechObjectToken* token) override {
    std::string name;
    if (!token || Failed(token->GetAttribute("Name", name))) return Fail;
    return SpdLib.set_synthesis_voice(connection_, cp1252::ToUtf8(name).c_str()) == 0 ? Ok : Fail;
  }
  HResult SetRate(long rate) override {
    // The voice's rate runs -10..10; the service's -100..100.
    return SpdLib.set_voice_rate(connection_, static_cast<int>(std::clamp(rate, -10L, 10L) * 10)) == 0 ? Ok : Fail;
  }
  HResult SpeakCompleteEvent(plat::EventHandle& event) override {
    event = done_;
    return Ok;
  }
  HResult Speak(const std::string& text, long flags, unsigned long& stream) override {
    if (flags & SVSFPurgeBeforeSpeak) {
      unsigned seen = 0;
      bool speaking = false;
      {
        std::lock_guard<std::mutex> lock(Spd.mutex);
        speaking = outstanding_ > 0;
        seen = endings_;
      }
      SpdLib.cancel_all(connection_);
      // Returns once the service says it has fallen silent (a cancel or end
      // event), or after half a second if it says nothing; in real time,
      // whatever clock the program runs on.
      std::unique_lock<std::mutex> lock(Spd.mutex);
      if (speaking) Spd.changed.wait_for(lock, std::chrono::milliseconds(500), [&] { return endings_ != seen; });
      outstanding_ = 0;
      deadline_ = std::chrono::steady_clock::now();
      plat::SetEvent(done_);
      return Ok;
    }
    {
      std::lock_guard<std::mutex> lock(Spd.mutex);
      ++outstanding_;
      plat::ResetEvent(done_);
      // A service that takes a text and never says it is done (a sound
      // card it cannot open, a module that hung) must not hold the program
      // for ever: each text gets a generous time of its own.
      const auto now = std::chrono::steady_clock::now();
      deadline_ = std::max(deadline_, now) + kAnswerLimit + std::chrono::milliseconds(250) * text.size();
    }
    if (Gone()) {
      std::lock_guard<std::mutex> lock(Spd.mutex);
      outstanding_ = 0;
      plat::SetEvent(done_);
      return Fail;
    }
    const int id = SpdLib.say(connection_, SPD_TEXT, cp1252::ToUtf8(text).c_str());
    if (id < 0) {
      std::lock_guard<std::mutex> lock(Spd.mutex);
      if (--outstanding_ <= 0) {
        outstanding_ = 0;
        plat::SetEvent(done_);
      }
      return Fail;
    }
    stream = static_cast<unsigned long>(id);
    return Ok;
  }
  HResult Health(std::string& why) override {
    why.clear();
    if (Gone()) {
      why = W("o serviço speech-dispatcher fechou a conexão");
    } else {
      std::lock_guard<std::mutex> lock(Spd.mutex);
      if (outstanding_ > 0 && std::chrono::steady_clock::now() > deadline_)
        why = W("o serviço speech-dispatcher recebeu o texto e não o terminou de falar");
    }
    return why.empty() ? Ok : Fail;
  }
  void Release() override {
    {
      std::lock_guard<std::mutex> lock(Spd.mutex);
      if (Spd.speaking == this) Spd.speaking = nullptr;
    }
    SpdLib.close(connection_);
    plat::CloseEvent(done_);
    delete this;
  }

 private:
  // On the service's thread.
  static void OnEvent(size_t, size_t, SPDNotificationType type) {
    if (type != SPD_EVENT_END && type != SPD_EVENT_CANCEL) return;
    std::lock_guard<std::mutex> lock(Spd.mutex);
    DispatcherVoice* v = Spd.speaking;
    if (!v) return;
    ++v->endings_;
    Spd.changed.notify_all();
    if (--v->outstanding_ <= 0) {
      v->outstanding_ = 0;
      plat::SetEvent(v->done_);
    }
  }

  // The service's end of the socket is closed: it died or was stopped.
  bool Gone() const {
    pollfd p{connection_->socket, POLLRDHUP, 0};
    return poll(&p, 1, 0) < 0 || (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

  static constexpr auto kAnswerLimit = std::chrono::seconds(5);

  SPDConnection* connection_;
  plat::EventHandle done_;
  int outstanding_ = 0;
  unsigned endings_ = 0;
  std::chrono::steady_clock::time_point deadline_{};
};

// Voices with Portuguese ones first, the rest in the service's order.
std::vector<std::string> ListVoices(SPDConnection* c) {
  std::vector<std::string> pt, other;
  if (SPDVoice** voices = SpdLib.list_synthesis_voices(c)) {
    for (SPDVoice** v = voices; *v; ++v) {
      if (!(*v)->name) continue;
      const std::string language = (*v)->language ? (*v)->language : "";
      (language.rfind("pt", 0) == 0 ? pt : other).push_back(cp1252::FromUtf8((*v)->name));
    }
    SpdLib.free_voices(voices);
  }
  pt.insert(pt.end(), other.begin(), other.end());
  return pt;
}

// A service set up for a sound card it cannot open may never answer: the
// connection is made on a thread of its own and given up after a while, so
// the program goes on with its built-in voice instead of hanging.
constexpr auto kOpenLimit = std::chrono::seconds(5);

struct TOpening {
  std::mutex mutex;
  std::condition_variable done;
  bool finished = false, abandoned = false;
  SPDConnection* connection = nullptr;
  std::string error;  // the library's own words when it could not connect
};

HResult DispatcherCreate(ISpeechVoice*& voice) {
  voice = nullptr;
  auto opening = std::make_shared<TOpening>();
  State.Problem.clear();
  // A service that dies under a text must not end the program with its
  // socket's signal: the write fails instead, and the voice is found gone.
  std::signal(SIGPIPE, SIG_IGN);
  if (!SpeechdUnloaded().empty()) {
    State.Problem = W("a biblioteca do speech-dispatcher não pôde ser carregada (") + SpeechdUnloaded() + ")";
    return Fail;
  }
  std::thread([opening] {
    char* error = nullptr;
    SPDConnection* c = SpdLib.open2("teclora", "main", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
    if (!c) {
      std::lock_guard<std::mutex> lock(opening->mutex);
      opening->error = error ? cp1252::FromUtf8(error) : std::string();
    }
    std::free(error);
    bool list = false;
    {
      std::lock_guard<std::mutex> lock(Spd.mutex);
      list = c && !Spd.listed;
    }
    if (list) {
      std::vector<std::string> names = ListVoices(c);
      std::lock_guard<std::mutex> lock(Spd.mutex);
      Spd.voices = names;
      Spd.listed = true;
    }
    std::lock_guard<std::mutex> lock(opening->mutex);
    if (opening->abandoned) {
      if (c) SpdLib.close(c);
      return;
    }
    opening->connection = c;
    opening->finished = true;
    opening->done.notify_all();
  }).detach();
  std::unique_lock<std::mutex> lock(opening->mutex);
  if (!opening->done.wait_for(lock, kOpenLimit, [&] { return opening->finished; })) {
    opening->abandoned = true;
    State.Problem = W("o serviço speech-dispatcher não respondeu em 5 s");
    return Fail;
  }
  if (!opening->connection) {
    // The library's own account is long (and in English): its first
    // sentence goes to the log, the user hears ours.
    std::string why = opening->error.substr(0, opening->error.find(". "));
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == '.')) why.pop_back();
    if (!why.empty()) std::fprintf(stderr, "teclora: speech-dispatcher: %s\n", cp1252::ToUtf8(why).c_str());
    State.Problem = W("o serviço speech-dispatcher não pôde ser contatado");
    return Fail;
  }
  voice = new DispatcherVoice(opening->connection);
  return Ok;
}

const Provider kDispatcher{"speech-dispatcher", DispatcherCreate};
#endif

// ----------------------------------------------------------------- double

constexpr int FakeMsPerChar = 60;  // how long each character of a text sounds
struct TFake {
  std::vector<std::string> Voices;
  bool Reachable = true;
  int DiesAt = 0;  // the n-th text spoken finds the service gone (0 never)
  std::vector<std::string> Log;
};
TFake Fake;

class FakeVoice final : public ISpeechVoice {
 public:
  FakeVoice() : done_(plat::CreateEvent(true)) {}
  HResult SetEventInterests(long interests) override {
    Note("EventInterests " + std::to_string(interests));
    return Ok;
  }
  HResult GetVoices(const std::string&, const std::string&, ISpeechObjectTokens*& tokens) override {
    tokens = new Tokens(Fake.Voices);
    return Ok;
  }
  HResult SetVoice(ISpeechObjectToken* token) override {
    std::string name;
    if (!token || Failed(token->GetAttribute("Name", name))) return Fail;
    Note("Voice " + name);
    return Ok;
  }
  HResult SetRate(long rate) override {
    Note("Rate " + std::to_string(rate));
    return rate < -10 || rate > 10 ? Fail : Ok;
  }
  HResult SpeakCompleteEvent(plat::EventHandle& event) override {
    event = done_;
    return Ok;
  }
  HResult Speak(const std::string& text, long flags, unsigned long& stream) override {
    Note("Speak \"" + cp1252::ToUtf8(text) + "\" " + std::to_string(flags));
    if (flags & SVSFPurgeBeforeSpeak) {
      PlayerReset();
      outstanding_ = 0;
      plat::SetEvent(done_);
      return Ok;
    }
    if (Fake.DiesAt > 0 && ++spoken_ >= Fake.DiesAt) {
      gone_ = true;
      return Fail;
    }
    ++outstanding_;
    plat::ResetEvent(done_);
    TUtterance u;
    u.rate = 22050;
    const size_t n = text.size() * static_cast<size_t>(FakeMsPerChar) * 22050 / 1000;
    u.samples.resize(n);
    for (size_t i = 0; i < n; ++i)
      u.samples[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 330.0 * static_cast<double>(i) / 22050.0));
    u.owner = reinterpret_cast<uintptr_t>(this);
    u.ended = Ended;
    stream = ++streams_;
    PlayerQueue(std::move(u));
    return Ok;
  }
  HResult Health(std::string& why) override {
    why = gone_ ? "the double's service is gone" : "";
    return gone_ ? Fail : Ok;
  }
  void Release() override {
    PlayerReset();
    plat::CloseEvent(done_);
    delete this;
  }

 private:
  static void Note(const std::string& what) { Fake.Log.push_back(what); }
  static void Ended(uintptr_t p) {
    auto* v = reinterpret_cast<FakeVoice*>(p);
    if (--v->outstanding_ <= 0) {
      v->outstanding_ = 0;
      plat::SetEvent(v->done_);
    }
  }

  plat::EventHandle done_;
  int outstanding_ = 0;
  unsigned long streams_ = 0;
  int spoken_ = 0;
  bool gone_ = false;
};

HResult FakeCreate(ISpeechVoice*& voice) {
  voice = nullptr;
  Fake.Log.push_back("create");
  if (!Fake.Reachable) {
    State.Problem = "the double is unreachable";
    return Fail;
  }
  voice = new FakeVoice;
  return Ok;
}

const Provider kFake{"double", FakeCreate};

}  // namespace

void UseProvider(const Provider* provider) { State.UsedProvider = provider; }

std::string ServiceProblem() { return State.Problem; }

HResult CreateVoice(ISpeechVoice*& voice) {
  const Provider* p = State.UsedProvider ? State.UsedProvider : SpeechDispatcherProvider();
  return p->createVoice(voice);
}

#ifndef _WIN32
const Provider* SpeechDispatcherProvider() { return &kDispatcher; }
#endif

namespace fake {
void Install(const std::vector<std::string>& voices, bool reachable) {
  Fake = TFake{};
  Fake.Voices = voices;
  Fake.Reachable = reachable;
  State.Problem.clear();
  UseProvider(&kFake);
}
std::vector<std::string>& Log() { return Fake.Log; }
void DiesAt(int text) { Fake.DiesAt = text; }
}  // namespace fake

}  // namespace sapi5
