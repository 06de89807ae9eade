// Start to first sample: the time from starting a program to the first
// audible sample it hands to its sound output, median and best of N runs.
//   bench_first_sample [--runs N] sdl PROGRAM [ARGS...]
//       PROGRAM plays through SDL: its disk audio driver writes into a pipe
//       read here (the driver paces itself like a real device)
//   bench_first_sample [--runs N] stdout PROGRAM [ARGS...]
//       PROGRAM writes a WAV on its standard output (espeak-ng --stdout)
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

// When the first loud sample arrived and, for a stream paced at
// bytesPerSec, when it was made: SDL's disk driver writes through a 4 KB
// stdio buffer, so a chunk arrives up to 46 ms after its first sample was
// mixed; the sample's place in the chunk dates it (conservatively, as the
// driver paces itself a little slower than real time).
struct Loud {
  double arrivedMs = -1;
  double madeMs = -1;
};

// Reads 16-bit samples from fd until one is loud; arrivedMs -1 when the
// stream ends first or after the time limit.
Loud FirstLoud(int fd, Clock::time_point t0, size_t skip, double limitMs, double bytesPerSec) {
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
      if (std::abs(static_cast<int>(s)) > kThreshold) {
        const double made = bytesPerSec > 0 ? arrived - 1000.0 * static_cast<double>(end - seen) / bytesPerSec : arrived;
        return {arrived, std::max(0.0, made)};
      }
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
  // The program's device: 44100 Hz, 16-bit, mono, paced; espeak-ng's
  // standard output is not paced.
  const Loud ms = fd < 0 ? Loud{} : FirstLoud(fd, t0, sdl ? 0 : 44, 10000, sdl ? 44100.0 * 2 : 0);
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

int main(int argc, char** argv) {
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
  std::vector<double> made, arrived;
  for (int i = 0; i < runs; ++i) {
    const Loud ms = RunOnce(sdl, argv + at + 1, fifo);
    if (ms.arrivedMs < 0) {
      std::fprintf(stderr, "run %d: no audible sample\n", i + 1);
      continue;
    }
    made.push_back(ms.madeMs);
    arrived.push_back(ms.arrivedMs);
  }
  unlink(fifo.c_str());
  rmdir(dir);
  if (made.empty()) return 1;
  std::sort(made.begin(), made.end());
  std::sort(arrived.begin(), arrived.end());
  std::printf("%-40s median %7.1f ms   best %7.1f ms   (arrived: median %6.1f ms; %zu runs)\n", argv[at + 1],
              made[made.size() / 2], made.front(), arrived[arrived.size() / 2], made.size());
  return 0;
}
