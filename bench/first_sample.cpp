// SPDX-License-Identifier: GPL-3.0-or-later
// Start to first sample: the time from starting a program to the first
// audible sample it hands to its sound output, median and best of N runs.
//   bench_first_sample [--runs N] sdl PROGRAM [ARGS...]
//       PROGRAM plays through SDL: its disk audio driver writes into a pipe
//       read here (the driver paces itself like a real device)
//   bench_first_sample [--runs N] stdout PROGRAM [ARGS...]
//       PROGRAM writes a WAV on its standard output (espeak-ng --stdout)
//   bench_first_sample loud FILE [SKIP]
//       exit 0 when FILE holds a loud sample past its first SKIP bytes
//       (16-bit samples, or 8-bit unsigned when it opens with their silence)
// Samples are 16-bit; the first one above 1/256 of full scale counts. With
// sdl the time is when the driver mixed it (see FirstLoud), also printed as
// when it reached the pipe.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kThreshold = 128;

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// When the first loud sample arrived and when it was made. SDL's disk
// driver writes through a 4 KB stdio buffer, so a chunk arrives up to 46 ms
// after its first sample was mixed; the sample's place in the chunk dates
// it, at the pace the driver really keeps: it sleeps a whole number of
// milliseconds per buffer (5 ms for 5.8 ms of sound), so it runs faster
// than real time. The pace is measured on the chunks that follow.
struct Loud {
  double arrivedMs = -1;
  double madeMs = -1;
  double pace = 0;  // bytes per second the stream was written at
};

// Reads 16-bit samples from fd until one is loud; arrivedMs -1 when the
// stream ends first or after the time limit. With paced, reads on for
// 300 ms to measure the pace.
Loud FirstLoud(int fd, Clock::time_point t0, size_t skip, double limitMs, bool paced) {
  std::vector<uint8_t> buf(65536);
  size_t seen = 0;
  uint8_t carry = 0;
  bool haveCarry = false;
  for (;;) {
    if (MsSince(t0) > limitMs) return {};
    ssize_t n = read(fd, buf.data(), buf.size());
    if (n <= 0) return {};
    const double arrived = MsSince(t0);
    const size_t end = seen + static_cast<size_t>(n);
    for (ssize_t i = 0; i < n; ++i, ++seen) {
      if (seen < skip) continue;
      if (!haveCarry) {
        carry = buf[i];
        haveCarry = true;
        continue;
      }
      haveCarry = false;
      const int16_t s = static_cast<int16_t>(carry | (buf[i] << 8));
      if (std::abs(static_cast<int>(s)) <= kThreshold) continue;
      Loud loud{arrived, arrived, 0};
      if (!paced) return loud;
      // Chunks of the sound that follows: bytes over time since this one.
      size_t more = 0;
      double last = arrived;
      while (MsSince(t0) < arrived + 300) {
        ssize_t m = read(fd, buf.data(), buf.size());
        if (m <= 0) break;
        more += static_cast<size_t>(m);
        last = MsSince(t0);
      }
      if (more > 0 && last > arrived) {
        loud.pace = 1000.0 * static_cast<double>(more) / (last - arrived);
        loud.madeMs = std::max(0.0, arrived - 1000.0 * static_cast<double>(end - seen) / loud.pace);
      }
      return loud;
    }
  }
}

Loud RunOnce(bool sdl, char** argv, const std::string& fifo) {
  int pipeFds[2] = {-1, -1};
  if (!sdl && pipe(pipeFds) != 0) return {};
  const Clock::time_point t0 = Clock::now();
  pid_t child = fork();
  if (child < 0) return {};
  if (child == 0) {
    if (sdl) {
      setenv("SDL_AUDIODRIVER", "disk", 1);
      setenv("SDL_DISKAUDIOFILE", fifo.c_str(), 1);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
    } else {
      dup2(pipeFds[1], 1);
      close(pipeFds[0]);
      close(pipeFds[1]);
    }
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execvp(argv[0], argv);
    _exit(127);
  }
  int fd;
  if (sdl) {
    fd = open(fifo.c_str(), O_RDONLY);
  } else {
    close(pipeFds[1]);
    fd = pipeFds[0];
  }
  // The program's device is paced by SDL's disk driver; espeak-ng's
  // standard output is not.
  const Loud ms = fd < 0 ? Loud{} : FirstLoud(fd, t0, sdl ? 0 : 44, 10000, sdl);
  kill(child, SIGTERM);
  // Keep the pipe drained until the program has gone.
  for (int i = 0; i < 200; ++i) {
    int status;
    if (waitpid(child, &status, WNOHANG) == child) {
      child = 0;
      break;
    }
    char sink[4096];
    if (fd >= 0) {
      int flags = fcntl(fd, F_GETFL);
      fcntl(fd, F_SETFL, flags | O_NONBLOCK);
      while (read(fd, sink, sizeof sink) > 0) {
      }
    }
    usleep(10000);
  }
  if (child) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  if (fd >= 0) close(fd);
  return ms;
}

}  // namespace

// For scripts that watch a growing file: is there sound in it yet?
int LoudInFile(const char* path, size_t skip) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return 1;
  std::vector<uint8_t> b;
  uint8_t chunk[65536];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) b.insert(b.end(), chunk, chunk + n);
  std::fclose(f);
  if (b.size() <= skip) return 1;
  const uint8_t* p = b.data() + skip;
  const size_t n = b.size() - skip;
  bool eightBit = n >= 64;
  for (size_t i = 0; i < 64 && i < n; ++i) eightBit = eightBit && p[i] == 128;
  if (eightBit) {
    for (size_t i = 0; i < n; ++i)
      if (std::abs(static_cast<int>(p[i]) - 128) > 2) return 0;
    return 1;
  }
  for (size_t i = 0; i + 1 < n; i += 2)
    if (std::abs(static_cast<int>(static_cast<int16_t>(p[i] | (p[i + 1] << 8)))) > kThreshold) return 0;
  return 1;
}

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "loud") == 0)
    return LoudInFile(argv[2], argc > 3 ? static_cast<size_t>(std::atol(argv[3])) : 0);
  int runs = 11;
  int at = 1;
  if (at + 1 < argc && std::strcmp(argv[at], "--runs") == 0) {
    runs = std::max(1, std::atoi(argv[at + 1]));
    at += 2;
  }
  if (at + 1 >= argc || (std::strcmp(argv[at], "sdl") != 0 && std::strcmp(argv[at], "stdout") != 0)) {
    std::fprintf(stderr, "usage: bench_first_sample [--runs N] sdl|stdout PROGRAM [ARGS...]\n");
    return 2;
  }
  const bool sdl = std::strcmp(argv[at], "sdl") == 0;
  char tmpl[] = "/tmp/first_sample.XXXXXX";
  const char* dir = mkdtemp(tmpl);
  if (!dir) return 1;
  const std::string fifo = std::string(dir) + "/audio";
  if (sdl && mkfifo(fifo.c_str(), 0600) != 0) return 1;
  signal(SIGPIPE, SIG_IGN);
  std::vector<double> made, arrived, pace;
  for (int i = 0; i < runs; ++i) {
    const Loud ms = RunOnce(sdl, argv + at + 1, fifo);
    if (ms.arrivedMs < 0) {
      std::fprintf(stderr, "run %d: no audible sample\n", i + 1);
      continue;
    }
    made.push_back(ms.madeMs);
    arrived.push_back(ms.arrivedMs);
    if (ms.pace > 0) pace.push_back(ms.pace / (44100.0 * 2));
  }
  unlink(fifo.c_str());
  rmdir(dir);
  if (made.empty()) return 1;
  std::sort(made.begin(), made.end());
  std::sort(arrived.begin(), arrived.end());
  std::sort(pace.begin(), pace.end());
  std::printf("%-40s median %7.1f ms   best %7.1f ms   max %7.1f ms   (arrived: median %6.1f ms; %zu runs", argv[at + 1],
              made[made.size() / 2], made.front(), made.back(), arrived[arrived.size() / 2], made.size());
  if (!pace.empty()) std::printf("; driver pace %.2fx real time", pace[pace.size() / 2]);
  std::printf(")\n");
  return 0;
}
