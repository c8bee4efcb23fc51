#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>

#include "failure/failure.h"
#include "platform/cores.h"
#include "platform/platform.h"
#include "platform/temporary_name.h"

namespace tarnwick {
namespace {

std::string Reason(int error) {
  std::string text = std::strerror(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

[[noreturn]] void Fail(FailureCode code, const std::string& name, const std::string& reason) {
  throw RunFailure{code, reason, name};
}

int Descriptor(FileHandle file) { return static_cast<int>(file.native); }

}  // namespace

CommandLine ReadCommandLine(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line.text += ' ';
    line.text += argv[i];
    line.arguments.emplace_back(argv[i]);
  }
  return line;
}

std::string_view UsageText() { return "usage: tarnwick filename.s4p ..."; }

bool AnswersSwitches() { return true; }

std::string_view UsageSwitch() { return {}; }

namespace {

void WriteLine(std::FILE* stream, const std::string& text) {
  std::fprintf(stream, "%s\n", text.c_str());
  std::fflush(stream);
}

}  // namespace

void ShowUsage(const std::string& text) { WriteLine(stderr, text); }

void ShowInformation(const std::string& text) { WriteLine(stdout, text); }

void ReportFailure(const std::string& line) { WriteLine(stderr, "tarnwick: " + line); }

void ReportNote(const std::string& line) { WriteLine(stderr, "tarnwick: " + line); }

void ShowFailures(std::size_t, const std::vector<FailedFile>&, const std::vector<std::string>&) {
  // Every line went to standard error as it happened.
}

bool PathExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

std::vector<std::string> ExpandPattern(const std::string& name) {
  // The shell has expanded every pattern already: what is left is a name.
  return {name};
}

std::size_t FileNameStart(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

FileHandle OpenInput(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail(FailureCode::kCannotOpenInput, path, Reason(errno));
  struct stat info;
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  }
  if (error != 0) {
    ::close(fd);
    Fail(FailureCode::kCannotOpenInput, path, Reason(error));
  }
  return FileHandle{fd};
}

FileHandle StandardInput() { return FileHandle{STDIN_FILENO}; }

FileHandle StandardOutput() { return FileHandle{STDOUT_FILENO}; }

namespace {

// What a stop signal finds when it arrives.
enum CleanupState : int {
  kNothingArmed = 0,  // no result is being written
  kRemovesTemporary,  // the temporary result is to be removed: no result was written
  kResultWritten,     // the result was just renamed into place
};

// A signal handler can reach nothing but static storage, so the name of the temporary file
// that it must remove, and the name of each signal for its one-line message, are kept here:
// the one state of the program outside its run.
struct SignalCleanup {
  char temporaryPath[PATH_MAX + 1];
  char names[NSIG][16];
  volatile std::sig_atomic_t state;
};
SignalCleanup signalCleanup;

// The signals whose default action ends the process and that a program may catch, but for
// SIGPIPE and SIGXFSZ, which are ignored, and those that report a fault of the program itself
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT), which are left to the core dump
// and the sanitizers. The real-time signals follow them.
struct NamedSignal {
  int number;
  const char* name;
};
constexpr NamedSignal kStopSignals[] = {
    {SIGHUP, "SIGHUP"},       {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGUSR1, "SIGUSR1"},
    {SIGUSR2, "SIGUSR2"},     {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGXCPU, "SIGXCPU"},
    {SIGVTALRM, "SIGVTALRM"}, {SIGPROF, "SIGPROF"},
#ifdef SIGIO
    {SIGIO, "SIGIO"},
#elif defined(SIGPOLL)
    {SIGPOLL, "SIGPOLL"},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, "SIGSTKFLT"},
#endif
#ifdef SIGPWR
    {SIGPWR, "SIGPWR"},
#endif
};

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const NamedSignal& stop : kStopSignals) sigaddset(&set, stop.number);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
  return set;
}

void WriteToStandardError(const char* text, std::size_t size) {
  while (size > 0) {
    const ssize_t put = ::write(STDERR_FILENO, text, size);
    if (put <= 0) return;
    text += put;
    size -= static_cast<std::size_t>(put);
  }
}

char* Append(char* out, const char* end, const char* text) {
  while (*text != '\0' && out < end) *out++ = *text++;
  return out;
}

extern "C" void StopOnSignal(int signal) {
  // Only async-signal-safe calls: unlink, write, pthread_sigmask, raise.
  const std::sig_atomic_t state = signalCleanup.state;
  if (state == kRemovesTemporary) ::unlink(signalCleanup.temporaryPath);
  if (state != kNothingArmed) {
    // One write, so that the line stays whole beside another program's output.
    char line[96];
    const char* const end = line + sizeof line;
    char* w = Append(line, end, "tarnwick: stopped by ");
    w = Append(w, end, signalCleanup.names[signal]);
    w = Append(w, end, state == kRemovesTemporary ? kNoResultWritten : "; the result was written");
    w = Append(w, end, "\n");
    WriteToStandardError(line, static_cast<std::size_t>(w - line));
  }
  // The handler was reset on entry; unblocked and raised again, the signal ends the process at
  // once as it would have, so that the caller sees which signal it was, while every other stop
  // signal is still held off by the handler's mask.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
}

void Ignore(int signal) {
  struct sigaction action = {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

void CatchStopSignal(int signal, const char* name) {
  std::snprintf(signalCleanup.names[signal], sizeof signalCleanup.names[signal], "%s", name);
  struct sigaction previous;
  if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) return;
  struct sigaction action = {};
  action.sa_handler = StopOnSignal;
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  action.sa_mask = StopSignalSet();
  ::sigaction(signal, &action, nullptr);
}

void CatchStopSignals() {
  // The reports of a run whose standard error is gone are lost; its results are not.
  Ignore(SIGPIPE);
  // Past the file-size limit a write fails with EFBIG, and the run ends as on a full disk.
  Ignore(SIGXFSZ);
  for (const NamedSignal& stop : kStopSignals) CatchStopSignal(stop.number, stop.name);
  const int first = SIGRTMIN;
  const int last = SIGRTMAX;
  for (int signal = first; signal <= last; ++signal) {
    // Named as the shell's kill -l names them.
    char name[16];
    if (signal == first) {
      std::snprintf(name, sizeof name, "SIGRTMIN");
    } else if (signal == last) {
      std::snprintf(name, sizeof name, "SIGRTMAX");
    } else if (signal - first <= (last - first) / 2) {
      std::snprintf(name, sizeof name, "SIGRTMIN+%d", signal - first);
    } else {
      std::snprintf(name, sizeof name, "SIGRTMAX-%d", last - signal);
    }
    CatchStopSignal(signal, name);
  }
}

// From here until Disarm, a stop signal removes `temporaryPath`. False when the name is too long
// to keep.
bool ArmSignalCleanup(const std::string& temporaryPath) {
  if (temporaryPath.size() > PATH_MAX) return false;
  std::memcpy(signalCleanup.temporaryPath, temporaryPath.c_str(), temporaryPath.size() + 1);
  signalCleanup.state = kRemovesTemporary;
  return true;
}

void DisarmSignalCleanup() { signalCleanup.state = kNothingArmed; }

// Holds off the stop signals while it lives; one that arrives meanwhile is met when it ends.
struct StopSignalsHeld {
  sigset_t previous;
  StopSignalsHeld() {
    const sigset_t stops = StopSignalSet();
    ::pthread_sigmask(SIG_BLOCK, &stops, &previous);
  }
  ~StopSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous, nullptr); }
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;
};

}  // namespace

void PrepareProcess() {
  // A standard stream closed at the start would be the next file opened, and a line meant for
  // standard error would be written into that file.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF && ::open("/dev/null", O_RDWR) != fd) break;
  }
  CatchStopSignals();
}

namespace {

// What makes a temporary name unlike another run's at the same moment.
std::uint64_t TemporarySeed(unsigned attempt) {
  struct timespec now = {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
         (static_cast<std::uint64_t>(::getpid()) << 40) ^ attempt;
}

void RemoveQuietly(const std::string& path) {
  if (!path.empty()) ::unlink(path.c_str());
}

}  // namespace

ResultFile CreateResult(const std::string& path, FileHandle input) {
  struct stat existing;
  if (::stat(path.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) Fail(FailureCode::kCannotCreateResult, path, "is a directory");
    struct stat source;
    if (::fstat(Descriptor(input), &source) == 0 && existing.st_dev == source.st_dev &&
        existing.st_ino == source.st_ino) {
      Fail(FailureCode::kCannotCreateResult, path, "it is the input file itself");
    }
  }
  for (unsigned attempt = 0;; ++attempt) {
    ResultFile result{{}, TemporaryResultPath(path, TemporarySeed(attempt)), path};
    int error = 0;
    {
      // Armed only once the file is ours, and before a stop signal could leave it behind.
      const StopSignalsHeld held;
      int fd;
      do {
        fd = ::open(result.temporaryPath.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
      } while (fd < 0 && errno == EINTR);
      if (fd < 0) {
        error = errno;
      } else if (!ArmSignalCleanup(result.temporaryPath)) {
        ::unlink(result.temporaryPath.c_str());
        ::close(fd);
        error = ENAMETOOLONG;
      } else {
        result.file = FileHandle{fd};
        return result;
      }
    }
    if (error != EEXIST || attempt == 100) {
      Fail(FailureCode::kCannotCreateResult, path, Reason(error));
    }
  }
}

namespace {

[[noreturn]] void FailWithoutResult(ResultFile& result, int error) {
  DiscardResult(result);
  throw NoResultFailure(result.path, Reason(error));
}

}  // namespace

void CommitResult(ResultFile& result) {
  // No fsync: it cost more than a twentieth of the conversion's time. A close that fails may
  // still mean written data never reached the disk (NFS, quotas); that shows before the rename.
  const int fd = Descriptor(result.file);
  result.file = {};
  // EINTR is not retried because the descriptor is released either way.
  if (::close(fd) != 0 && errno != EINTR) FailWithoutResult(result, errno);
  // Replacing a large earlier result takes the rename milliseconds. A stop signal that arrives
  // meanwhile is held off until the table is in place, or known not to be, so that its message
  // says which. No worker thread is left by now to take the signal instead.
  int error = 0;
  {
    const StopSignalsHeld held;
    if (::rename(result.temporaryPath.c_str(), result.path.c_str()) != 0) {
      error = errno;
    } else {
      signalCleanup.state = kResultWritten;
      result.temporaryPath.clear();
    }
  }
  if (error != 0) FailWithoutResult(result, error);
  DisarmSignalCleanup();
}

void DiscardResult(ResultFile& result) {
  CloseQuietly(result.file);
  result.file = {};
  RemoveQuietly(result.temporaryPath);
  result.temporaryPath.clear();
  DisarmSignalCleanup();
}

FileStamp StampOf(FileHandle file) {
  struct stat info;
  if (::fstat(Descriptor(file), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  return {true, static_cast<std::uint64_t>(info.st_size),
          static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

std::size_t ReadInput(FileHandle file, char* buffer, std::size_t size, const std::string& name) {
  for (;;) {
    const ssize_t got = ::read(Descriptor(file), buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) Fail(FailureCode::kReadOrWriteError, name, Reason(errno));
  }
}

std::size_t ReadInputAt(FileHandle file, char* buffer, std::size_t size, std::uint64_t offset,
                        const std::string& name) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::pread(Descriptor(file), buffer + done, size - done,
                                static_cast<off_t>(offset + done));
    if (got == 0) break;
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (errno != EINTR) {
      Fail(FailureCode::kReadOrWriteError, name, Reason(errno));
    }
  }
  return done;
}

void WriteResult(FileHandle file, std::string_view bytes, const std::string& name) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(Descriptor(file), bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      throw NoResultFailure(name, Reason(errno));
    }
    // A short write took what the disk had room for; the rest follows in the next call.
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void CloseQuietly(FileHandle file) {
  if (file.native != -1) ::close(Descriptor(file));
}

namespace {

// The text of a small file such as those under /proc and /sys; empty when it cannot be read.
std::string SmallFileText(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return text;
  char buffer[4096];
  for (ssize_t got; text.size() < 65536 && (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  return text;
}

}  // namespace

unsigned UsableCores() {
  unsigned cores = std::thread::hardware_concurrency();
#ifdef __linux__
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    cores = static_cast<unsigned>(CPU_COUNT(&allowed));
  }
  // A quota on the process's own cgroup or on any above it limits them all; inside a container
  // the container's cgroup is usually the root of the process's namespace.
  std::string group = CgroupV2Path(SmallFileText("/proc/self/cgroup"));
  while (!group.empty()) {
    cores = CoresUnderCpuMax(
        SmallFileText("/sys/fs/cgroup" + (group == "/" ? std::string() : group) + "/cpu.max"),
        cores);
    if (group == "/") break;
    group.erase(std::max<std::size_t>(group.rfind('/'), 1));
  }
#endif
  return std::max(cores, 1u);
}

}  // namespace tarnwick
