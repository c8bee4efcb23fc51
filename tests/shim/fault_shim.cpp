// Loaded with LD_PRELOAD under the converter by the end-to-end tests, this library makes the
// file system fail the way a full disk, a failing drive or another program would, by the name
// in TARNWICK_FAULT:
//   short-write       the first write to the temporary result writes half, the next fails (ENOSPC)
//   full              every write to the temporary result fails (ENOSPC)
//   close             closing the temporary result fails (EIO) after closing it
//   truncate-input    the first read of any other regular file, but those of /proc and /sys that
//                     the program reads about itself, halves that file
//   append-input      that read appends a comment line to that file
//   overwrite-input   that read writes every 5 of that file as a 7, then sets the file's times
//                     back as they were (as touch -r does)
//   replace-input     that read renames a copy of that file with every 5 as a 7 over it
//   slow-open-input   opening a file whose name ends in ".s4p" opens it, then waits (below)
//   slow-write        the first write to the temporary result writes, then waits
//   slow-close        closing the temporary result closes it, then waits
//   slow-rename       renaming the temporary result renames it, then waits, as replacing a large
//                     earlier result takes the kernel milliseconds while its pages are freed
//   slow-close-folder closing a folder held open by name only (O_PATH), as the result's folder is
//                     once the result is in place, closes it, then waits
// The temporary result is the file whose name holds ".tarnwick-". A fault that waits does so
// once: it creates the file that TARNWICK_FAULT_MARK names, then waits up to ten seconds, until a
// signal is pending that the program holds off (one that it does not hold off ends it
// meanwhile), or until the test removes the mark.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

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

bool IsFolderByName(int fd) {
  struct stat info;
#ifdef O_PATH
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && (flags & O_PATH) != 0 && fstat(fd, &info) == 0 && S_ISDIR(info.st_mode);
#else
  return false;
#endif
}

int writes = 0;
bool changed = false;
bool waited = false;

// Marks that the program is inside the call, and waits for the test's signal, or for the test to
// remove the mark: a signal that is not held off ends the program meanwhile.
void MarkAndWait() {
  if (waited) return;
  waited = true;
  const int saved = errno;
  const char* mark = std::getenv("TARNWICK_FAULT_MARK");
  if (mark != nullptr) {
    static const auto next = Next<int (*)(int)>("close");
    next(open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
  }
  for (int milliseconds = 0; milliseconds < 10000; ++milliseconds) {
    sigset_t pending;
    sigemptyset(&pending);
    sigpending(&pending);
    for (int signal = 1; signal < NSIG; ++signal) {
      if (sigismember(&pending, signal) == 1) {
        errno = saved;
        return;
      }
    }
    if (mark != nullptr && access(mark, F_OK) != 0) break;
    const struct timespec millisecond = {0, 1000000};
    nanosleep(&millisecond, nullptr);
  }
  errno = saved;
}

// The whole of the file at `path`; empty when it cannot be read.
std::string Content(const char* path) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
  std::string text;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[65536];
  for (ssize_t got; (got = next(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<size_t>(got));
  }
  Next<int (*)(int)>("close")(fd);
  return text;
}

// Writes `text` as the whole of the file at `path`.
void Replace(const char* path, const std::string& text) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  if (next(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) std::abort();
  Next<int (*)(int)>("close")(fd);
}

// Changes the input at `path`, whose state was `info`, as the fault says.
void ChangeInput(const char* path, const struct stat& info) {
  if (Is("truncate-input")) {
    truncate(path, info.st_size / 2);
    return;
  }
  if (Is("append-input")) {
    const std::string text = Content(path) + "! appended\n";
    Replace(path, text);
    return;
  }
  std::string text = Content(path);
  for (char& c : text) c = c == '5' ? '7' : c;
  if (Is("overwrite-input")) {
    Replace(path, text);
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    utimensat(AT_FDCWD, path, times, 0);
  } else if (Is("replace-input")) {
    const std::string copy = std::string(path) + ".new";
    Replace(copy.c_str(), text);
    Next<int (*)(const char*, const char*)>("rename")(copy.c_str(), path);
  }
}

bool ChangesInput() {
  return Is("truncate-input") || Is("append-input") || Is("overwrite-input") || Is("replace-input");
}

int OpenAndWait(int fd, const char* path) {
  const std::size_t size = std::strlen(path);
  if (fd >= 0 && Is("slow-open-input") && size >= 4 && std::strcmp(path + size - 4, ".s4p") == 0) {
    MarkAndWait();
  }
  return fd;
}

}  // namespace

extern "C" int open(const char* path, int flags, ...) {
  static const auto next = Next<int (*)(const char*, int, ...)>("open");
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  return OpenAndWait(next(path, flags, mode), path);
}

extern "C" int open64(const char* path, int flags, ...) {
  static const auto next = Next<int (*)(const char*, int, ...)>("open64");
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  return OpenAndWait(next(path, flags, mode), path);
}

extern "C" ssize_t write(int fd, const void* buffer, size_t size) {
  static const auto next = Next<ssize_t (*)(int, const void*, size_t)>("write");
  if ((Is("short-write") || Is("full")) && IsTemporaryResult(fd)) {
    if (Is("short-write") && writes++ == 0 && size > 1) return next(fd, buffer, size / 2);
    errno = ENOSPC;
    return -1;
  }
  const ssize_t put = next(fd, buffer, size);
  if (Is("slow-write") && IsTemporaryResult(fd)) MarkAndWait();
  return put;
}

extern "C" int close(int fd) {
  static const auto next = Next<int (*)(int)>("close");
  const bool fail = Is("close") && IsTemporaryResult(fd);
  const bool slow = (Is("slow-close") && IsTemporaryResult(fd)) ||
                    (Is("slow-close-folder") && IsFolderByName(fd));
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

extern "C" int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  static const auto next = Next<int (*)(int, const char*, int, const char*)>("renameat");
  const int result = next(fromFolder, from, toFolder, to);
  if (Is("slow-rename") && std::strstr(from, ".tarnwick-") != nullptr) MarkAndWait();
  return result;
}

// Changes the file that `fd` reads, after its first read, as the fault says.
static void ChangeAfterRead(int fd, ssize_t got) {
  char path[4096];
  struct stat info;
  if (ChangesInput() && !changed && got > 0 && PathOf(fd, path) && fstat(fd, &info) == 0 &&
      S_ISREG(info.st_mode) && !IsTemporaryResult(fd) && std::strncmp(path, "/proc/", 6) != 0 &&
      std::strncmp(path, "/sys/", 5) != 0) {
    changed = true;
    ChangeInput(path, info);
  }
}

extern "C" ssize_t read(int fd, void* buffer, size_t size) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t)>("read");
  const ssize_t got = next(fd, buffer, size);
  ChangeAfterRead(fd, got);
  return got;
}

// The workers read a large input at offsets of their own.
extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  const ssize_t got = next(fd, buffer, size, offset);
  ChangeAfterRead(fd, got);
  return got;
}

extern "C" ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) {
  static const auto next = Next<ssize_t (*)(int, void*, size_t, off_t)>("pread64");
  const ssize_t got = next(fd, buffer, size, offset);
  ChangeAfterRead(fd, got);
  return got;
}
