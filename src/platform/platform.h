// The small layer that stands in for the operating system: argument text, messages, files.
// One implementation per platform; CMake picks the one that is built.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick {

// An open file of the platform; `native` is -1 when nothing is open.
struct FileHandle {
  std::intptr_t native = -1;
};

// Everything the user passed after the program's own name, as one UTF-8 text, before any
// trimming. Never fails.
std::string RawArgumentText(int argc, char** argv);

// Shows one message to the user (standard error, or a message box where there is no console).
// Never fails; a message that cannot be shown is dropped.
void ShowMessage(const std::string& text);

// Where the file-name part of `path` begins: just after its last folder separator. Never fails.
std::size_t FileNameStart(std::string_view path);

// Opens an existing file for reading only. Throws RunFailure cannot open input when it is
// missing, a folder, or not readable.
FileHandle OpenInput(const std::string& path);

// Creates or empties the result file. Throws RunFailure cannot create result when it cannot,
// or when `path` names the same file as `input` (checked before anything is emptied).
FileHandle CreateResult(const std::string& path, FileHandle input);

// Reads up to `size` bytes; returns 0 at the end of the input. Throws RunFailure read or write
// error when the read fails.
std::size_t ReadInput(FileHandle file, char* buffer, std::size_t size, const std::string& name);

// Writes all of `bytes`. Throws RunFailure read or write error when any of them cannot be
// written (a full disk, among others).
void WriteResult(FileHandle file, std::string_view bytes, const std::string& name);

// Closes the result file. Throws RunFailure read or write error when the close reports that
// written data was lost.
void CloseResult(FileHandle file, const std::string& name);

// Closes a file whose data no longer matter (the input, or the result after a failure).
// Never fails.
void CloseQuietly(FileHandle file);

// std::from_chars in general format for a double, rounded correctly on every platform. Fails
// as from_chars does.
std::from_chars_result ReadDouble(const char* first, const char* last, double& value);

}  // namespace tarnwick
