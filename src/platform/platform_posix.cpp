#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#ifdef __linux__
#include <linux/fs.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>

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

int Descriptor(FileHandle file) { return static_cast<int>(file.native); }

}  // namespace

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

CommandLine ReadCommandLine(int argc, char** argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line.text += ' ';
    line.text += argv[i];
    line.arguments.emplace_back(argv[i]);
  }
  return line;
}

std::string UsageText() { return "usage: tarnwick filename.s4p ..."; }

std::string_view SwitchPlace() { return {}; }

bool IsUsageSwitch(std::string_view) { return false; }

namespace {

void WriteLine(std::FILE* stream, const std::string& text) {
  std::fprintf(stream, "%s\n", text.c_str());
  std::fflush(stream);
}

}  // namespace

void ShowUsage(const std::string& text) { WriteLine(stderr, text); }

void ShowInformation(const std::string& text) { WriteLine(stdout, text); }

void ShowSwitchFailure(const std::string& problem) { WriteLine(stderr, "tarnwick: " + problem); }

void ReportFailure(const std::string& line) { WriteLine(stderr, "tarnwick: " + line); }

void ReportNote(const std::string& line) { WriteLine(stderr, "tarnwick: " + line); }

void ShowFailures(std::size_t, const std::vector<FailedFile>&, const std::vector<Note>&) {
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
  if (fd < 0) Fail(FailureCode::kCannotOpenInput, Reason(errno), path);
  struct stat info;
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  }
  if (error != 0) {
    ::close(fd);
    Fail(FailureCode::kCannotOpenInput, Reason(error), path);
  }
  return FileHandle{fd};
}

FileHandle StandardInput() { return FileHandle{STDIN_FILENO}; }

FileHandle StandardOutput() { return FileHandle{STDOUT_FILENO}; }

namespace {

// What a stop signal finds when it arrives.
enum CleanupState : int {
  kNothingBegun = 0,  // no file's run has begun: nothing to say of results
  kNoResult,          // no result is in place for the current file, and no temporary file left
  kRemovesTemporary,  // the temporary result is to be removed: no result was written
  kResultWritten,     // the current file's result is in place
};

// The end of a stop's line once a file's run has begun, before and after its result is in place:
// room for the longest name a path may have, each byte shown as \xNN, and the words around it.
constexpr std::size_t kTextBytes = 4 * PATH_MAX + 128;
constexpr std::size_t kSignalNameBytes = 24;  // "SIGRTMAX-" and any int

// A signal handler can reach nothing but static storage, so what it must remove and say is kept
// here, ready to be written: the one state of the program outside its run. The texts and the
// temporary file's name change only while the stop signals are held off, and only on the thread
// that runs the files, the one that meets the signals.
struct SignalCleanup {
  std::atomic<bool> stopping;  // the first stop signal has begun to end the process
  volatile std::sig_atomic_t state;
  volatile std::sig_atomic_t folder;  // the temporary file's folder, held open
  char temporaryName[NAME_MAX + 1];
  char noResult[kTextBytes];
  char written[kTextBytes];
  char line[kTextBytes + 64];
  char names[NSIG][kSignalNameBytes];
};
static_assert(std::atomic<bool>::is_always_lock_free,
              "a signal handler may use only lock-free atomics");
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
  // Only async-signal-safe calls: unlinkat, write, sigaction, pthread_sigmask, raise, pause.
  // Every stop signal is held off on this thread while it runs, and on every other thread the
  // program started; one that still reaches another thread (of a library, say) waits there for
  // the first to end the process.
  if (signalCleanup.stopping.exchange(true)) {
    for (;;) ::pause();
  }
  const std::sig_atomic_t state = signalCleanup.state;
  if (state == kRemovesTemporary) ::unlinkat(signalCleanup.folder, signalCleanup.temporaryName, 0);
  // One write, so that the line stays whole beside another program's output.
  char* const line = signalCleanup.line;
  const char* const end = line + sizeof signalCleanup.line - 1;
  char* w = Append(line, end, "tarnwick: stopped by ");
  w = Append(w, end, signalCleanup.names[signal]);
  if (state == kResultWritten) {
    w = Append(w, end, signalCleanup.written);
  } else if (state != kNothingBegun) {
    w = Append(w, end, signalCleanup.noResult);
  }
  *w++ = '\n';
  WriteToStandardError(line, static_cast<std::size_t>(w - line));
  // With its default action back, and unblocked on this thread alone, the signal raised again
  // ends the process at once as it would have, so that the caller sees which signal it was
  // (and a core is dumped for SIGQUIT or SIGXCPU where the limit allows), while every other stop
  // signal stays held off.
  struct sigaction byDefault = {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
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
  // No SA_RESETHAND: a second signal that came before the handler could block it would meet the
  // default action and end the process before the temporary file is removed.
  struct sigaction action = {};
  action.sa_handler = StopOnSignal;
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
    char name[kSignalNameBytes];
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

// Copies `text` into `buffer`, cut to fit. Never fails.
template <std::size_t kSize>
void Keep(char (&buffer)[kSize], const std::string& text) {
  const std::size_t size = std::min(text.size(), kSize - 1);
  std::memcpy(buffer, text.data(), size);
  buffer[size] = '\0';
}

// From here until the state changes again, a stop signal removes `temporaryName` in `folder`.
// False when the name is too long to keep.
bool ArmSignalCleanup(int folder, const std::string& temporaryName) {
  if (temporaryName.size() > NAME_MAX) return false;
  Keep(signalCleanup.temporaryName, temporaryName);
  signalCleanup.folder = folder;
  signalCleanup.state = kRemovesTemporary;
  return true;
}

}  // namespace

void PrepareProcess() {
  // A standard stream closed at the start would be the next file opened, and a line meant for
  // standard error would be written into that file. It is opened on the null device the other
  // way round (standard input for writing only, the others for reading only), so that it still
  // fails as a closed one does (EBADF): `tarnwick - >&-` must not lose its table in silence.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    const int unusable = fd == STDIN_FILENO ? O_WRONLY : O_RDONLY;
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF && ::open("/dev/null", unusable) != fd) break;
  }
  CatchStopSignals();
}

std::thread StartThread(std::function<void()> work) {
  // A new thread starts with the mask of the one that starts it.
  const StopSignalsHeld held;
  return std::thread(std::move(work));
}

void BeginFile(const std::string& inputName, std::size_t index, std::size_t count,
               bool toStandardOutput) {
  // The files before this one have each ended as reported; those after it have not begun.
  const std::size_t after = count - index - 1;
  const std::string files = after == 1 ? "the file" : "the " + std::to_string(after) + " files";
  std::string noResult = kNoResultWritten;
  std::string written = "; the result was written";
  if (toStandardOutput) {
    noResult = "; the table on standard output may be incomplete" +
               (after == 0 ? "" : ", no result was written for " + files + " after it");
    written = noResult;
  } else if (count > 1) {
    const std::string name = ShowControls(inputName);
    noResult += " for " + name + (after == 0 ? "" : " or " + files + " after it");
    written = "; the result of " + name + " was written" +
              (after == 0 ? "" : ", none for " + files + " after it");
  }
  const StopSignalsHeld held;
  Keep(signalCleanup.noResult, noResult);
  Keep(signalCleanup.written, written);
  signalCleanup.state = kNoResult;
}

namespace {

// What makes a temporary name unlike another run's at the same moment.
std::uint64_t TemporarySeed(unsigned attempt) {
  struct timespec now = {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
         (static_cast<std::uint64_t>(::getpid()) << 40) ^ attempt;
}

#ifdef O_PATH
constexpr int kFolderOnly = O_PATH;  // needs no permission to read the folder
#else
constexpr int kFolderOnly = O_RDONLY;
#endif

// The folder to open for the file that `path` names: "." for a name without one.
std::string FolderToOpen(const std::string& path) {
  const std::size_t nameStart = FileNameStart(path);
  return nameStart == 0 ? std::string(".") : path.substr(0, nameStart);
}

// The attribute flags (chattr) of the file `name` in `folder` that keep it from being replaced,
// or kept from being removed from it: none when the system cannot tell.
struct Attributes {
  bool immutable = false;
  bool appendOnly = false;
};
Attributes AttributesOf(int folder, const char* name) {
  Attributes attributes;
#ifdef FS_IOC_GETFLAGS
  const int fd = ::openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return attributes;
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
    attributes.immutable = (flags & FS_IMMUTABLE_FL) != 0;
    attributes.appendOnly = (flags & FS_APPEND_FL) != 0;
  }
  ::close(fd);
#else
  (void)folder;
  (void)name;
#endif
  return attributes;
}

// Whether this process may remove another user's file from a sticky folder it does not own
// (CAP_FOWNER, as root usually has).
bool MayRemoveOthersFiles() {
  const std::string status = SmallFileText("/proc/self/status");
  const std::size_t at = status.find("\nCapEff:");
  if (at == std::string::npos) return ::geteuid() == 0;
  std::uint64_t capabilities = 0;
  const char* const end = status.data() + status.size();
  const char* digits = status.data() + at + 8;
  while (digits < end && (*digits == ' ' || *digits == '\t')) ++digits;
  if (std::from_chars(digits, end, capabilities, 16).ec != std::errc()) return ::geteuid() == 0;
  constexpr int kCapFowner = 3;
  return (capabilities >> kCapFowner & 1) != 0;
}

// Fails with cannot create result when the result `name` in `folder` (`path` as given) cannot
// be replaced, as far as the system tells beforehand.
void CheckReplaceable(int folder, const std::string& name, const std::string& path,
                      FileHandle input) {
  // An append-only folder takes the temporary file but lets it be neither renamed nor removed.
  const Attributes folderAttributes = AttributesOf(folder, ".");
  if (folderAttributes.immutable) {
    Fail(FailureCode::kCannotCreateResult, "its folder is immutable", path);
  }
  if (folderAttributes.appendOnly) {
    Fail(FailureCode::kCannotCreateResult, "its folder is append-only", path);
  }
  struct stat entry;
  if (::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return;
  // A link is replaced itself, whatever it leads to, but never when it leads to the input.
  if (S_ISDIR(entry.st_mode)) Fail(FailureCode::kCannotCreateResult, "is a directory", path);
#ifdef STATX_ATTR_MOUNT_ROOT
  // A file mounted on the result's name (mount --bind) cannot be renamed over (EBUSY).
  struct statx mounted = {};
  if (::statx(folder, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &mounted) == 0 &&
      (mounted.stx_attributes_mask & mounted.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) {
    Fail(FailureCode::kCannotCreateResult, "it is a mount point", path);
  }
#endif
  struct stat target;
  struct stat source;
  if (::fstatat(folder, name.c_str(), &target, 0) == 0 &&
      ::fstat(Descriptor(input), &source) == 0 && target.st_dev == source.st_dev &&
      target.st_ino == source.st_ino) {
    Fail(FailureCode::kCannotCreateResult, "it is the input file itself", path);
  }
  if (S_ISREG(entry.st_mode)) {
    const Attributes attributes = AttributesOf(folder, name.c_str());
    if (attributes.immutable) Fail(FailureCode::kCannotCreateResult, "it is immutable", path);
    if (attributes.appendOnly) Fail(FailureCode::kCannotCreateResult, "it is append-only", path);
  }
  struct stat folderInfo;
  const uid_t user = ::geteuid();
  if (::fstat(folder, &folderInfo) == 0 && (folderInfo.st_mode & S_ISVTX) != 0 &&
      entry.st_uid != user && folderInfo.st_uid != user && !MayRemoveOthersFiles()) {
    Fail(FailureCode::kCannotCreateResult,
         "it belongs to another user, in a sticky folder that is not yours", path);
  }
}

}  // namespace

ResultFile CreateResult(const std::string& path, FileHandle input) {
  const std::size_t nameStart = FileNameStart(path);
  const std::string folderName = FolderToOpen(path);
  const std::string name = path.substr(nameStart);
  int folder;
  do {
    folder = ::open(folderName.c_str(), kFolderOnly | O_DIRECTORY | O_CLOEXEC);
  } while (folder < 0 && errno == EINTR);
  if (folder < 0) Fail(FailureCode::kCannotCreateResult, Reason(errno), path);
  try {
    CheckReplaceable(folder, name, path, input);
  } catch (...) {
    ::close(folder);
    throw;
  }
  for (unsigned attempt = 0;; ++attempt) {
    ResultFile result{{}, TemporaryResultPath(path, TemporarySeed(attempt)), path, {folder}, {}, {},
                      {}};
    const std::string temporaryName = result.temporaryPath.substr(nameStart);
    int error = 0;
    {
      // Armed only once the file is ours, and before a stop signal could leave it behind.
      const StopSignalsHeld held;
      int fd;
      do {
        fd = ::openat(folder, temporaryName.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
      } while (fd < 0 && errno == EINTR);
      if (fd < 0) {
        error = errno;
      } else if (!ArmSignalCleanup(folder, temporaryName)) {
        ::unlinkat(folder, temporaryName.c_str(), 0);
        ::close(fd);
        error = ENAMETOOLONG;
      } else {
        result.file = FileHandle{fd};
        return result;
      }
    }
    if (error != EEXIST || attempt == 100) {
      ::close(folder);
      Fail(FailureCode::kCannotCreateResult, Reason(error), path);
    }
  }
}

namespace {

[[noreturn]] void FailWithoutResult(ResultFile& result, int error) {
  DiscardResult(result);
  throw NoResultFailure(result.path, Reason(error));
}

// Where the folder held open now is, when it is no longer the one its name leads to: the table
// renamed in it is there. Empty when it is still in its place.
std::string MovedFolder(int folder, const std::string& path) {
  const std::size_t nameStart = FileNameStart(path);
  const std::string folderName = FolderToOpen(path);
  struct stat held;
  struct stat named;
  if (::fstat(folder, &held) != 0) return {};
  if (::stat(folderName.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
      named.st_ino == held.st_ino) {
    return {};
  }
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
  char place[PATH_MAX + 1];
  const ssize_t size = ::readlink(link, place, sizeof place - 1);
  if (size <= 0) return "its folder's new place";
  return std::string(place, static_cast<std::size_t>(size)) + "/" + path.substr(nameStart);
}

}  // namespace

void CommitResult(ResultFile& result) {
  // No fsync: what it cost the benchmark is in doc/internals.md. A close that fails may
  // still mean written data never reached the disk (NFS, quotas); that shows before the rename.
  const int fd = Descriptor(result.file);
  result.file = {};
  // EINTR is not retried because the descriptor is released either way.
  if (::close(fd) != 0 && errno != EINTR) FailWithoutResult(result, errno);
  // Replacing a large earlier result takes the rename milliseconds. A stop signal that arrives
  // meanwhile is held off until the table is in place, or known not to be, so that its message
  // says which. No worker thread is left by now to take the signal instead.
  const int folder = Descriptor(result.folder);
  const std::size_t nameStart = FileNameStart(result.path);
  int error = 0;
  {
    const StopSignalsHeld held;
    if (::renameat(folder, result.temporaryPath.c_str() + nameStart, folder,
                   result.path.c_str() + nameStart) != 0) {
      error = errno;
    } else {
      signalCleanup.state = kResultWritten;
      result.temporaryPath.clear();
    }
  }
  if (error != 0) FailWithoutResult(result, error);
  result.movedTo = MovedFolder(folder, result.path);
  result.folder = {};
  ::close(folder);
}

void DiscardResult(ResultFile& result) {
  CloseQuietly(result.file);
  result.file = {};
  {
    // The handler must not remove the name again once the folder's descriptor may be reused.
    const StopSignalsHeld held;
    if (!result.temporaryPath.empty() &&
        ::unlinkat(Descriptor(result.folder),
                   result.temporaryPath.c_str() + FileNameStart(result.path), 0) != 0 &&
        errno != ENOENT) {
      result.leftPath = result.temporaryPath;
      result.leftReason = Reason(errno);
    }
    if (signalCleanup.state == kRemovesTemporary) signalCleanup.state = kNoResult;
  }
  result.temporaryPath.clear();
  CloseQuietly(result.folder);
  result.folder = {};
}

namespace {

std::int64_t Nanoseconds(const struct timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

FileStamp StampOf(FileHandle file) {
  struct stat info;
  if (::fstat(Descriptor(file), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  return {true, static_cast<std::uint64_t>(info.st_size), Nanoseconds(info.st_mtim),
          Nanoseconds(info.st_ctim)};
}

std::size_t ReadInput(FileHandle file, char* buffer, std::size_t size, const std::string& name) {
  for (;;) {
    const ssize_t got = ::read(Descriptor(file), buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) Fail(FailureCode::kReadOrWriteError, Reason(errno), name);
  }
}

std::size_t ReadInputAt(FileHandle file, char* buffer, std::size_t size, std::uint64_t offset,
                        const std::string& name) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got =
        ::pread(Descriptor(file), buffer + done, size - done, static_cast<off_t>(offset + done));
    if (got == 0) break;
    if (got > 0) {
      done += static_cast<std::size_t>(got);
    } else if (errno != EINTR) {
      Fail(FailureCode::kReadOrWriteError, Reason(errno), name);
    }
  }
  return done;
}

void WriteResult(FileHandle file, std::string_view bytes, const std::string& name) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(Descriptor(file), bytes.data(), bytes.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      Fail(FailureCode::kReadOrWriteError, Reason(errno), name);
    }
    // A short write took what the disk had room for; the rest follows in the next call.
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void CloseQuietly(FileHandle file) {
  if (file.native != -1) ::close(Descriptor(file));
}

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
  const std::string groups = SmallFileText("/proc/self/cgroup");
  const auto eachGroupUp = [](std::string group, const auto& limit) {
    while (!group.empty()) {
      limit(group == "/" ? std::string() : group);
      if (group == "/") break;
      group.erase(std::max<std::size_t>(group.rfind('/'), 1));
    }
  };
  eachGroupUp(CgroupV2Path(groups), [&](const std::string& group) {
    cores = CoresUnderCpuMax(SmallFileText("/sys/fs/cgroup" + group + "/cpu.max"), cores);
  });
  // cgroup v1, alone or beside v2: the quota of the cpu controller's hierarchy, wherever it is
  // mounted.
  const CgroupMount mount = CgroupV1CpuMount(SmallFileText("/proc/self/mountinfo"));
  eachGroupUp(CgroupBelowRoot(mount, CgroupV1CpuPath(groups)), [&](const std::string& group) {
    const std::string folder = mount.mountPoint + group;
    cores = CoresUnderCpuMax(CpuMaxOfCfs(SmallFileText(folder + "/cpu.cfs_quota_us"),
                                         SmallFileText(folder + "/cpu.cfs_period_us")),
                             cores);
  });
#endif
  return std::max(cores, 1u);
}

}  // namespace tarnwick
