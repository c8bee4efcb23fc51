// The fields of a Touchstone line and the case-blind comparison of its words.
#pragma once

#include <cstddef>
#include <string_view>

namespace tarnwick {

// Space and tab separate the fields of a line; runs of them count as one. Never fails.
inline bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

// Cuts the next field from `rest`, dropping it and the separators before it; an empty view
// when no field is left. Never fails.
inline std::string_view NextField(std::string_view& rest) {
  std::size_t begin = 0;
  while (begin < rest.size() && IsSeparator(rest[begin])) ++begin;
  std::size_t end = begin;
  while (end < rest.size() && !IsSeparator(rest[end])) ++end;
  const std::string_view field = rest.substr(begin, end - begin);
  rest.remove_prefix(end);
  return field;
}

// `c` with an ASCII capital lower-cased; any other byte as it is. Never fails.
inline char LowerCase(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// True when `text`, with ASCII capitals lower-cased, equals `lower`. Never fails.
inline bool EqualsLowerCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (LowerCase(text[i]) != lower[i]) return false;
  }
  return true;
}

}  // namespace tarnwick
