// Loaded with LD_PRELOAD under the converter by the end-to-end tests, this library makes the
// file system fail the way a full disk, a failing drive or another program would, by the name
// in TARNWICK_FAULT:
//   short-write     the first write to the temporary result writes half, the next fails (ENOSPC)
//   full            every write to the temporary result fails (ENOSPC)
//   close           closing the temporary result fails (EIO) after closing it
//   truncate-input  the first read of any other regular file, but those of /proc and /sys that
//                   the program reads about itself, halves that file
//   slow-close      closing the temporary result closes it, then waits (below)
//   slow-rename     renaming the temporary result renames it, then waits (below), as replacing
//                   a large earlier result takes the kernel milliseconds while its pages are freed
// The temporary result is the file whose name holds ".tarnwick-". A fault that waits first
// creates the file that TARNWICK_FAULT_MARK names, then waits up to ten seconds, until a signal
// is pending that the program holds off.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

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

// Marks that the program is inside the call, and waits for the test's signal: a signal that is
// not held off ends the program meanwhile.
void MarkAndWait() {
  const int saved = errno;
  if (const char* mark = std::getenv("TARNWICK_FAULT_MARK")) {
    static const auto next = Next<int (*)(int)>("close");
    next(open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  }
  for (int waited = 0; waited < 10000; ++waited) {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    for (int signal = 1; signal < NSIG; ++signal) {
      if (sigismember(&pending, signal) == 1) {
        errno = saved;
        return;
      }
    }
    const struct timespec millisecond = {0, 1000000};
    nanosleep(&millisecond, nullptr);
  }
  errno = saved;
}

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
  const bool slow = Is("slow-close") && IsTemporaryResult(fd);
  const int result = next(fd);
  if (slow) MarkAndWait();
  if (fail) {
    errno = EIO;
    return -1;
  }
  return result;
}

extern "C" int rename(const char* from, const char* to) {
  static const auto next = Next<int (*)(const char*, const char*)>("rename");
  const int result = next(from, to);
  if (Is("slow-rename") && std::strstr(from, ".tarnwick-") != nullptr) MarkAndWait();
  return result;
}

// Halves the file that `fd` reads, after its first read, as truncate-input says.
static void TruncateAfterRead(int fd, ssize_t got) {
  char path[4096];
  struct stat info;
  if (Is("truncate-input") && !truncated && got > 0 && PathOf(fd, path) && fstat(fd, &info) == 0 &&
      S_ISREG(info.st_mode) && !IsTemporaryResult(fd) && std::strncmp(path, "/proc/", 6) != 0 &&
      std::strncmp(path, "/sys/", 5) != 0) {
    truncated = true;
    truncate(path, info.st_size / 2);
  }
}

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
  const ssize_t got = next(fd, buffer, size);
  TruncateAfterRead(fd, got);
  return got;
}

// The workers read a large input at offsets of their own.
extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  const ssize_t got = next(fd, buffer, size, offset);
  TruncateAfterRead(fd, got);
  return got;
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
  const ssize_t got = next(fd, buffer, size, offset);
  TruncateAfterRead(fd, got);
  return got;
}
