// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing whole files on a POSIX system: only regular files
// count, and a file is replaced only once its new bytes are all on disk.
#include "platform/platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// O_NONBLOCK so that a pipe or device named as a file cannot hold the open;
// it is cleared again once the file is known to be regular.
int OpenRegularFd(const std::string& path) {
  if (path.empty()) return -1;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    errno = EISDIR;
    return -1;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

}  // namespace

std::FILE* OpenRegularFile(const std::string& path) {
  int fd = OpenRegularFd(path);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) ::close(fd);
  return f;
}

bool IsRegularFile(const std::string& path) {
  int fd = OpenRegularFd(path);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool ReadRegularFile(const std::string& path, std::string& out, size_t maxBytes) {
  out.clear();
  int fd = OpenRegularFd(path);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || static_cast<uint64_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return false;
  }
  out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 || out.size() + static_cast<size_t>(n) > maxBytes) {
      ::close(fd);
      out.clear();
      return false;
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

namespace {

// A file of a name nobody had, beside path (mkstemp opens it exclusively),
// readable as any file the program writes.
int CreateFdBeside(const std::string& path, std::string& tmp) {
  // A device, a pipe or the like is written as it stands: nothing may
  // ever be renamed over it. tmp is then empty.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    tmp.clear();
    return S_ISDIR(st.st_mode) ? (errno = EISDIR, -1) : ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  }
  tmp = path + "." + std::string(6, 'X');  // the template mkstemp fills in
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) return -1;
  ::fchmod(fd, 0644);
  return fd;
}

}  // namespace

std::FILE* CreateFileBeside(const std::string& path, std::string& tmp) {
  const int fd = CreateFdBeside(path, tmp);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    if (!tmp.empty()) ::unlink(tmp.c_str());
  }
  return f;
}

bool CommitFileBeside(std::FILE* f, const std::string& tmp, const std::string& path, std::string& error) {
  error.clear();
  if (std::fflush(f) != 0 || std::ferror(f)) error = std::strerror(errno ? errno : EIO);
  if (error.empty() && ::fsync(::fileno(f)) != 0 && errno != EINVAL && errno != EROFS) error = std::strerror(errno);
  if (std::fclose(f) != 0 && error.empty()) error = std::strerror(errno);
  if (tmp.empty()) return error.empty();
  if (error.empty() && ::rename(tmp.c_str(), path.c_str()) != 0) error = std::strerror(errno);
  if (!error.empty()) ::unlink(tmp.c_str());
  return error.empty();
}

bool WriteFileSafely(const std::string& path, const std::string& bytes, std::string& error) {
  error.clear();
  std::string tmp;
  int fd = CreateFdBeside(path, tmp);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? std::strerror(errno) : "nothing written";
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (error.empty() && !tmp.empty() && ::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
    error = std::strerror(errno);
  if (::close(fd) != 0 && error.empty()) error = std::strerror(errno);
  if (tmp.empty()) return error.empty();
  if (error.empty() && ::rename(tmp.c_str(), path.c_str()) != 0) error = std::strerror(errno);
  if (!error.empty()) ::unlink(tmp.c_str());
  return error.empty();
}

}  // namespace plat
