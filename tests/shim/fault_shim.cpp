// Loaded with LD_PRELOAD under the converter by the end-to-end tests, this library makes the
// file system fail the way a full disk, a failing drive or another program would, by the name
// in TARNWICK_FAULT:
//   short-write     the first write to the temporary result writes half, the next fails (ENOSPC)
//   full            every write to the temporary result fails (ENOSPC)
//   close           closing the temporary result fails (EIO) after closing it
//   truncate-input  the first read of any other regular file halves that file
// The temporary result is the open file whose name holds ".tarnwick-".
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

template <typename Function>
Function Next(const char* name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool Is(const char* fault) {
  const char* chosen = std::getenv("TARNWICK_FAULT");
  return chosen != nullptr && std::strcmp(chosen, fault) == 0;
}

// The path of open descriptor `fd`, or an empty text.
bool PathOf(int fd, char (&path)[4096]) {
  if (fd <= 2) return false;
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t size = readlink(link, path, sizeof path - 1);
  if (size <= 0) return false;
  path[size] = '\0';
  return true;
}

bool IsTemporaryResult(int fd) {
  char path[4096];
  return PathOf(fd, path) && std::strstr(path, ".tarnwick-") != nullptr;
}

int writes = 0;
bool truncated = false;

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t size) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if ((Is("short-write") || Is("full")) && IsTemporaryResult(fd)) {
    if (Is("short-write") && writes++ == 0 && size > 1) return next(fd, buffer, size / 2);
    errno = ENOSPC;
    return -1;
  }
  return next(fd, buffer, size);
}

extern "C" int close(int fd) {
  static const auto next = Next<int (*)(int)>("close");
  const bool fail = Is("close") && IsTemporaryResult(fd);
  const int result = next(fd);
  if (fail) {
    errno = EIO;
    return -1;
  }
  return result;
}

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
  const ssize_t got = next(fd, buffer, size);
  char path[4096];
  struct stat info;
  if (Is("truncate-input") && !truncated && got > 0 && PathOf(fd, path) && fstat(fd, &info) == 0 &&
      S_ISREG(info.st_mode) && !IsTemporaryResult(fd)) {
    truncated = true;
    truncate(path, info.st_size / 2);
  }
  return got;
}
