// SPDX-License-Identifier: GPL-3.0-or-later
// A speech service on a socket of its own that speaks the desktop speech
// service's text protocol just far enough for its client library: it lists
// voices, takes texts, reports their start and end, and can break the ways a
// real one does (it dies under a text, or takes texts and never finishes
// them). The program finds it through SPEECHD_ADDRESS.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <string>
#include <thread>
#include <vector>

class FakeSpeechd {
 public:
  enum class Mode { Speaks, DiesAtText, NeverEnds };

  FakeSpeechd(const std::string& socketPath, Mode mode, int dieAt, std::vector<std::string> voices)
      : path_(socketPath), mode_(mode), dieAt_(dieAt), voices_(std::move(voices)) {
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    path_.copy(a.sun_path, sizeof a.sun_path - 1);
    unlink(path_.c_str());
    ok_ = bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(listener_, 4) == 0;
    if (ok_) thread_ = std::thread([this] { Serve(); });
  }
  ~FakeSpeechd() {
    stopping_ = true;
    shutdown(listener_, SHUT_RDWR);
    close(listener_);
    if (client_ >= 0) shutdown(client_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    unlink(path_.c_str());
  }
  bool Listening() const { return ok_; }
  int Texts() const { return texts_; }

 private:
  void Send(const std::string& s) {
    const std::string crlf = s + "\r\n";
    if (write(client_, crlf.data(), crlf.size()) < 0) return;
  }
  void Event(int code, const char* what, int message) {
    Send(std::to_string(code) + "-" + std::to_string(message));
    Send(std::to_string(code) + "-1");
    Send(std::to_string(code) + " " + what);
  }

  void Serve() {
    while (!stopping_) {
      const int c = accept(listener_, nullptr, nullptr);
      if (c < 0) return;
      client_ = c;
      const bool died = Talk();
      close(client_);
      client_ = -1;
      // A service that died takes its socket with it.
      if (died) return;
    }
  }

  // One client; true when the service died under it.
  bool Talk() {
    std::string pending;
    bool data = false;
    char buf[4096];
    for (;;) {
      const ssize_t n = read(client_, buf, sizeof buf);
      if (n <= 0) return false;
      pending.append(buf, static_cast<size_t>(n));
      for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
        std::string line = pending.substr(0, end);
        pending.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (data) {
          if (line != ".") continue;
          data = false;
          const int id = ++texts_;
          Send("225-" + std::to_string(id));
          Send("225 OK MESSAGE QUEUED");
          if (mode_ == Mode::NeverEnds) continue;
          Event(701, "BEGIN", id);
          if (mode_ == Mode::DiesAtText && id >= dieAt_) return true;
          Event(702, "END", id);
          continue;
        }
        // Commands come in either case.
        for (char& ch : line) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        if (line == "SPEAK") {
          data = true;
          Send("230 OK RECEIVING DATA");
        } else if (line.rfind("HISTORY GET CLIENT_ID", 0) == 0) {
          Send("245-1");
          Send("245 OK CLIENT ID SENT");
        } else if (line.rfind("LIST SYNTHESIS_VOICES", 0) == 0) {
          for (const std::string& v : voices_) Send("249-" + v + "\tpt-BR\tnone");
          Send("249 OK VOICE LIST SENT");
        } else if (line.rfind("QUIT", 0) == 0) {
          Send("231 HAPPY HACKING");
          return false;
        } else {
          Send("200 OK");
        }
      }
    }
  }

  std::string path_;
  Mode mode_;
  int dieAt_;
  std::vector<std::string> voices_;
  int listener_ = -1;
  int client_ = -1;
  bool ok_ = false;
  std::atomic<bool> stopping_{false};
  std::atomic<int> texts_{0};
  std::thread thread_;
};
