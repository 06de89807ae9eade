// SPDX-License-Identifier: GPL-3.0-or-later
#include "espeak_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

// Runs one child process per call with its standard input and output tied to two pipes, sends it
// the text, and drains the sound to end of file before collecting the exit status. Waiting before
// draining could hang once the output pipe filled. A failure comes back as error text with ok left
// false.
extern char** environ;

namespace waves {

namespace {

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    n -= size_t(w);
  }
  return true;
}

}  // namespace

TSynthResult RunEspeak(const TVoiceCall& call, const std::string& utf8Text) {
  TSynthResult r;
  int in[2], out[2];
  // Worker threads spawn children at the same time, and O_CLOEXEC set at creation keeps another
  // thread's child from inheriting these ends. A stray copy of in[1] would hold back the end of
  // input. dup2 clears the flag on descriptors 0 and 1.
  if (pipe2(in, O_CLOEXEC) != 0) {
    r.error = std::string("pipe: ") + std::strerror(errno);
    return r;
  }
  if (pipe2(out, O_CLOEXEC) != 0) {
    r.error = std::string("pipe: ") + std::strerror(errno);
    close(in[0]);
    close(in[1]);
    return r;
  }
  std::string pitch = std::to_string(call.pitch), speed = std::to_string(call.speed);
  std::vector<std::string> args = {call.program, "-v", call.voice, "-p", pitch, "-s", speed,
                                   "-b", "1", "-z", "--stdout", "--stdin"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, call.program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The child has its own copies now. If out[1] stayed open here, the read loop would never see
  // end of file.
  close(in[0]);
  close(out[1]);
  if (rc != 0) {
    r.error = "cannot start " + call.program + ": " + std::strerror(rc);
    close(in[1]);
    close(out[0]);
    return r;
  }
  // espeak-ng reads the whole of its input before it speaks, so writing
  // first and reading after cannot deadlock.
  bool sent = WriteAll(in[1], utf8Text.data(), utf8Text.size()) && WriteAll(in[1], "\n", 1);
  close(in[1]);
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.wave.insert(r.wave.end(), buf, buf + n);
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!sent) {
    r.error = call.program + " did not take its input";
  } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    // The number is the raw wait status: on Linux, exit code 1 prints as 256.
    r.error = call.program + " failed (status " + std::to_string(status) + ")";
  } else if (r.wave.empty()) {
    r.error = call.program + " gave no sound";
  } else {
    r.ok = true;
  }
  return r;
}

}  // namespace waves
