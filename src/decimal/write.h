// Writing a double as C's "%.15g" writes it in the "C" locale: the fast paths for whole numbers
// and for the magnitudes of decibel values, and the general one.
#pragma once

#include <cstddef>
#include <string>

namespace tarnwick {

// Room that WriteNumber and WriteCellNumber need at `to`: the fast paths copy in fixed widths past
// a number's end.
inline constexpr std::size_t kNumberRoom = 40;

// Writes `value` as "%.15g" at `to`, where kNumberRoom bytes are free; returns its end. Never
// fails.
char* WriteNumber(char* to, double value);

// Writes `value` as WriteNumber does, in a way that is faster where a row holds many numbers and
// slower where it holds one or two. Never fails.
char* WriteCellNumber(char* to, double value);

// Appends `value` as "%.15g" writes it. Never fails.
void AppendNumber(std::string& out, double value);

}  // namespace tarnwick
