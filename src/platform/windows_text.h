// The rules of Windows command lines and long paths, pure text so that every build can test
// them; and, in the Windows program alone, the path its file functions take, which asks Windows
// to make a name full.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Cuts the text of a command line after the program's name into arguments as
// CommandLineToArgvW does: spaces and tabs separate, double quotes group, 2n backslashes before
// a quote give n and the quote groups, 2n+1 give n and a literal quote, other backslashes stay,
// and quotes in a row inside a group count in threes. Never fails.
std::vector<std::string> SplitWindowsCommandLine(std::string_view text);

// The form of a full path (as GetFullPathNameW gives it) that the file functions take at any
// length: from 260 characters on, "\\?\" before a drive path and "\\?\UNC\" in place of the
// "\\" of a network path; shorter paths and paths already in that form are returned as they
// are. Never fails.
std::wstring ExtendedLengthPath(std::wstring_view fullPath);

// Whether a Windows name holds the pattern characters * or ?, which no file name can hold: not
// counting the "\\?\" or "\\.\" that may begin it. Never fails.
bool HoldsWildcard(std::string_view name);

// What ends a folder in a Windows name: a backslash, a slash, or the colon of a drive ("C:a.s4p").
inline constexpr std::string_view kWindowsFolderEnds = "\\/:";

// Where the file-name part of a Windows name begins: just after its last folder end. Never fails.
inline std::size_t WindowsFileNameStart(std::string_view name) {
  const std::size_t end = name.find_last_of(kWindowsFolderEnds);
  return end == std::string_view::npos ? 0 : end + 1;
}

// The folder part of a Windows name, with its last folder end: "" for a bare file name. Never
// fails.
inline std::string_view WindowsFolderOf(std::string_view name) {
  return name.substr(0, WindowsFileNameStart(name));
}

#ifdef _WIN32
// A UTF-8 name as the Windows file functions take it: made full with GetFullPathNameW, then in
// its extended-length form when it is long. The name as given when it cannot be made full.
std::wstring WindowsFilePath(std::string_view path);
#endif

}  // namespace tarnwick
