// SPDX-License-Identifier: GPL-3.0-or-later
// A 40-cell display for brltty's Virtual driver, for the window tests:
// connects to the driver's socket, logs every line the driver shows as
// "text|cursor" (UTF-8 without trailing blanks; the cursor is the first
// cell with dots 7 and 8, 0 for none) and sends the driver the key
// commands written to a FIFO ("FWinRt", "Route 5").
//   braille_probe SOCKET LOG FIFO
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The driver's string: quoted, with \\, \" and \Xhh escapes.
std::string Unquote(const std::string& s) {
  std::string out;
  size_t i = s.find('"');
  if (i == std::string::npos) return out;
  for (++i; i < s.size() && s[i] != '"'; ++i) {
    if (s[i] != '\\' || i + 1 >= s.size()) {
      out.push_back(s[i]);
      continue;
    }
    const char e = s[++i];
    if ((e == 'X' || e == 'x') && i + 2 < s.size()) {
      out.push_back(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(e);
    }
  }
  return out;
}

// The first cell of a "1|12|78" dots string holding dots 7 and 8.
int CursorCell(const std::string& dots) {
  int cell = 1;
  std::string current;
  for (char c : dots + "|") {
    if (c != '|') {
      current.push_back(c);
      continue;
    }
    if (current.find('7') != std::string::npos && current.find('8') != std::string::npos) return cell;
    current.clear();
    ++cell;
  }
  return 0;
}

bool SendAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    const ssize_t n = write(fd, s.data() + done, s.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: braille_probe SOCKET LOG FIFO\n");
    return 2;
  }
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, argv[1], sizeof addr.sun_path - 1);
  int sock = -1;
  // The driver makes its socket when it starts.
  for (int tries = 0; tries < 200; ++tries) {
    sock = socket(AF_UNIX, SOCK_STREAM, 0);
    if (connect(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
    close(sock);
    sock = -1;
    usleep(50000);
  }
  if (sock < 0) {
    std::fprintf(stderr, "braille_probe: cannot connect to %s\n", argv[1]);
    return 1;
  }
  FILE* log = std::fopen(argv[2], "a");
  // Read and write: the FIFO never reports an end while the test writes to
  // it now and then.
  const int fifo = open(argv[3], O_RDWR | O_NONBLOCK);
  if (!log || fifo < 0) {
    std::fprintf(stderr, "braille_probe: cannot open %s or %s\n", argv[2], argv[3]);
    return 1;
  }
  if (!SendAll(sock, "cells 40\n")) return 1;
  std::string fromDriver, fromTest, text;
  char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{sock, POLLIN, 0}, {fifo, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[0].revents) {
      const ssize_t n = read(sock, buffer, sizeof buffer);
      if (n <= 0) return 0;
      fromDriver.append(buffer, static_cast<size_t>(n));
      size_t end;
      while ((end = fromDriver.find('\n')) != std::string::npos) {
        const std::string line = fromDriver.substr(0, end);
        fromDriver.erase(0, end + 1);
        // The driver sends the text, then its dots.
        if (line.rfind("Visual", 0) == 0) {
          text = Unquote(line);
          text.erase(text.find_last_not_of(' ') + 1);
        } else if (line.rfind("Braille", 0) == 0) {
          std::fprintf(log, "%s|%d\n", text.c_str(), CursorCell(Unquote(line)));
          std::fflush(log);
        }
      }
    }
    if (fds[1].revents) {
      const ssize_t n = read(fifo, buffer, sizeof buffer);
      if (n > 0) fromTest.append(buffer, static_cast<size_t>(n));
      size_t end;
      while ((end = fromTest.find('\n')) != std::string::npos) {
        if (!SendAll(sock, fromTest.substr(0, end + 1))) return 1;
        fromTest.erase(0, end + 1);
      }
    }
  }
}
