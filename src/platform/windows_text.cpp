/*
 * Works on text alone, with no system calls and no state shared between the functions. The
 * splitter makes one pass, carrying two flags: whether an argument has begun, and whether blanks
 * belong to it.
 */
#include "platform/windows_text.h"

namespace tarnwick {

std::vector<std::string> SplitWindowsCommandLine(std::string_view text) {
  std::vector<std::string> arguments;
  std::string argument;
  bool started = false;
  bool quoted = false;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if ((c == ' ' || c == '\t') && !quoted) {
      // The flag, not the text, decides: "" between blanks still yields an empty argument, while a
      // run of blanks yields none.
      if (started) arguments.push_back(argument);
      argument.clear();
      started = false;
      ++i;
      continue;
    }
    started = true;
    if (c == '\\') {
      std::size_t backslashes = 0;
      while (i < text.size() && text[i] == '\\') ++backslashes, ++i;
      if (i == text.size() || text[i] != '"') {
        argument.append(backslashes, '\\');
        continue;
      }
      argument.append(backslashes / 2, '\\');
      if (backslashes % 2 == 1) {
        argument += '"';
        ++i;
        continue;
      }
      // An even count: the quote that follows groups, as below.
    }
    // Tests text[i], not c, which is still the backslash after an even run.
    if (text[i] == '"') {
      std::size_t quotes = 0;
      while (i < text.size() && text[i] == '"') ++quotes, ++i;
      if (!quoted) {
        // The first quote opens a group; the rest count as quotes inside one.
        quoted = true;
        --quotes;
      }
      // Three quotes outside a group: one opens it, two remain, so 2 / 3 adds none and remainder 2
      // adds one quote and closes the group.
      argument.append(quotes / 3, '"');
      if (quotes % 3 == 2) argument += '"';
      if (quotes % 3 != 0) quoted = false;
      continue;
    }
    argument += text[i];
    ++i;
  }
  if (started) arguments.push_back(argument);
  return arguments;
}

std::wstring ExtendedLengthPath(std::wstring_view fullPath) {
  // Below MAX_PATH every file function takes the path as it is.
  constexpr std::size_t kMaxPath = 260;
  if (fullPath.size() < kMaxPath || fullPath.substr(0, 4) == L"\\\\?\\" ||
      fullPath.substr(0, 4) == L"\\\\.\\") {
    return std::wstring(fullPath);
  }
  // Must follow the prefix test above, since those forms also begin with two backslashes.
  if (fullPath.substr(0, 2) == L"\\\\") return L"\\\\?\\UNC\\" + std::wstring(fullPath.substr(2));
  return L"\\\\?\\" + std::wstring(fullPath);
}

bool HoldsWildcard(std::string_view name) {
  // Otherwise the prefix's own question mark would count as a wildcard.
  if (name.substr(0, 4) == "\\\\?\\" || name.substr(0, 4) == "\\\\.\\") name.remove_prefix(4);
  return name.find_first_of("*?") != std::string_view::npos;
}

}  // namespace tarnwick
