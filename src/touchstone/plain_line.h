// The fast path for the usual data line: a row of eight numbers, or a whole record of 32 on one
// line, or a line of a file of more ports in its regular layout, read in one pass.
#pragma once

#include "touchstone/reader_state.h"

namespace tarnwick {

enum class PlainLine { kNotPlain, kFed, kCompletedRecord };

// Reads the line from `line` to `end`, where `end` holds a CR or LF and kLinePadding bytes from
// it are readable. In the full matrix while plain lines are data, a line of numbers only (a
// frequency in range first on a record's first line, then eight values, or on that line all
// 32 values of the record), perhaps with a comment after them, is stored as
// FeedDataLineForSdd21 stores it. In a file of other than four ports, a line of numbers only in
// the regular layout: every row beginning a line, and every line after the record's first
// holding as many values as that one after its frequency (valuesPerLine), or the rest of its
// row. kNotPlain for any other line, never a failure: the line must then go through
// ClassifyLine and FeedDataLineForSdd21, which overwrite whatever cells of the row it wrote.
PlainLine FeedPlainDataLine(ReaderState& state, const char* line, const char* end);

}  // namespace tarnwick
