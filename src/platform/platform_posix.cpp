#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "failure/failure.h"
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

void ShowFailures(const std::vector<std::string>&, const std::vector<std::string>&) {
  // Every line went to standard error as it happened.
}

bool PathExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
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

namespace {

// A signal handler can reach nothing but static storage, so the name of the temporary file
// that it must remove, and the end of its one-line message, are kept here while a result is
// being written: the one state of the program outside its run.
struct SignalCleanup {
  char temporaryPath[PATH_MAX + 1];
  volatile std::sig_atomic_t armed;
};
SignalCleanup signalCleanup;

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void WriteToStandardError(const char* text) {
  std::size_t size = std::strlen(text);
  while (size > 0) {
    const ssize_t put = ::write(STDERR_FILENO, text, size);
    if (put <= 0) return;
    text += put;
    size -= static_cast<std::size_t>(put);
  }
}

extern "C" void StopOnSignal(int signal) {
  // Only async-signal-safe calls: unlink, write, raise.
  if (signalCleanup.armed != 0) {
    ::unlink(signalCleanup.temporaryPath);
    WriteToStandardError(signal == SIGINT    ? "tarnwick: stopped by SIGINT"
                         : signal == SIGTERM ? "tarnwick: stopped by SIGTERM"
                                             : "tarnwick: stopped by SIGHUP");
    WriteToStandardError(kNoResultWritten);
    WriteToStandardError("\n");
  }
  // The handler was reset on entry: raised again, the signal ends the process as it would
  // have, so that the caller sees which signal it was.
  ::raise(signal);
}

// From here until Disarm, a stop signal removes `temporaryPath`. Signals ignored when the
// program started (as under nohup) stay ignored. False when the name is too long to keep.
bool ArmSignalCleanup(const std::string& temporaryPath) {
  if (temporaryPath.size() > PATH_MAX) return false;
  std::memcpy(signalCleanup.temporaryPath, temporaryPath.c_str(), temporaryPath.size() + 1);
  signalCleanup.armed = 1;
  for (const int signal : kStopSignals) {
    struct sigaction previous;
    if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action = {};
    action.sa_handler = StopOnSignal;
    action.sa_flags = static_cast<int>(SA_RESETHAND);
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
  }
  return true;
}

void DisarmSignalCleanup() { signalCleanup.armed = 0; }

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
    if (!ArmSignalCleanup(result.temporaryPath)) {
      Fail(FailureCode::kCannotCreateResult, path, Reason(ENAMETOOLONG));
    }
    int fd;
    do {
      fd = ::open(result.temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY,
                  0666);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
      result.file = FileHandle{fd};
      return result;
    }
    const int error = errno;
    DisarmSignalCleanup();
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
  if (::rename(result.temporaryPath.c_str(), result.path.c_str()) != 0) {
    FailWithoutResult(result, errno);
  }
  result.temporaryPath.clear();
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

}  // namespace tarnwick
