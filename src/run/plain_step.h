// What the line loop and the search for runs share: the bound on a line, where a line's content
// ends, and the plain step that takes a usual data line whole up to its LF.
#pragma once

#include <cstddef>

#include "decimal/number.h"
#include "touchstone/plain_line.h"

namespace tarnwick {

// A line's content, the text before any comment, is held whole; past this it is surely not
// Touchstone, and holding it would make the memory grow with the input.
inline constexpr std::size_t kMaxLineMebibytes = 1;
inline constexpr std::size_t kMaxLineBytes = kMaxLineMebibytes << 20;

// The end of the line from `p` to the LF at `lf`: the CR of a CR LF, or the LF. Never fails.
inline const char* LineEndBefore(const char* p, const char* lf) {
  return lf != p && lf[-1] == '\r' ? lf - 1 : lf;
}

// Whether the plain step may read the line that ends in the LF at `lf`, in a block that ends
// at `end`: the bytes the line's readers may read past its end are in the block. Never fails.
inline bool PlainStepFits(const char* lf, const char* end) {
  return static_cast<std::size_t>(end - lf) >= kLinePadding;
}

// The plain step for the line from `p` to the LF at `lf`, where PlainStepFits: a usual data line
// (FeedPlainDataLine) is stored and kNotPlain is never a failure, as there. A line longer than
// kMaxLineBytes is never plain, so that the general reader reports it.
inline PlainLine PlainStep(ReaderState& reader, const char* p, const char* lf) {
  if (static_cast<std::size_t>(lf - p) > kMaxLineBytes) return PlainLine::kNotPlain;
  return FeedPlainDataLine(reader, p, LineEndBefore(p, lf));
}

}  // namespace tarnwick
