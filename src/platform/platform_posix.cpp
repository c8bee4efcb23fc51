#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "failure/failure.h"
#include "platform/platform.h"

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

std::string RawArgumentText(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

void ShowMessage(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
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

FileHandle CreateResult(const std::string& path, FileHandle input) {
  // Opened without O_TRUNC: the file is emptied only once it is known not to be the input.
  int fd;
  do {
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) Fail(FailureCode::kCannotCreateResult, path, Reason(errno));
  struct stat result;
  struct stat source;
  if (::fstat(fd, &result) != 0 || ::fstat(Descriptor(input), &source) != 0) {
    const int error = errno;
    ::close(fd);
    Fail(FailureCode::kCannotCreateResult, path, Reason(error));
  }
  if (result.st_dev == source.st_dev && result.st_ino == source.st_ino) {
    ::close(fd);
    Fail(FailureCode::kCannotCreateResult, path, "it is the input file itself");
  }
  // Devices and pipes (a terminal, /dev/full) cannot be truncated and need not be.
  if (S_ISREG(result.st_mode) && ::ftruncate(fd, 0) != 0) {
    const int error = errno;
    ::close(fd);
    Fail(FailureCode::kCannotCreateResult, path, Reason(error));
  }
  return FileHandle{fd};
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
      Fail(FailureCode::kReadOrWriteError, name, Reason(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void CloseResult(FileHandle file, const std::string& name) {
  // A close that fails may mean written data never reached the disk (NFS, quotas); EINTR is
  // not retried because the descriptor is released either way.
  if (::close(Descriptor(file)) != 0 && errno != EINTR) {
    Fail(FailureCode::kReadOrWriteError, name, Reason(errno));
  }
}

void CloseQuietly(FileHandle file) {
  if (file.native != -1) ::close(Descriptor(file));
}

std::from_chars_result ReadDouble(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value, std::chars_format::general);
}

}  // namespace tarnwick
