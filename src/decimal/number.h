// Reading a number written in a Touchstone field: the entry that picks the fast or the rare path.
#pragma once

#include <charconv>
#include <cstddef>
#include <string_view>

namespace tarnwick {

// Bytes past the end of a line that the readers of whole lines may read: the number checker
// classifies sixteen bytes at once.
inline constexpr std::size_t kLinePadding = 16;

enum class NumberStatus { kOk, kNotANumber, kOverflow };

struct NumberResult {
  double value;
  NumberStatus status;
};

// Reads the whole of `text` as a decimal number: optional sign ("+" or "-"), digits with an
// optional "." (".5" and "5." included), optional exponent of E or e with optional sign.
// Gives the correctly rounded double; kNotANumber for any other text (empty, "inf", "nan",
// hexadecimal, "1,5", "1.0D+00", a lone "."), kOverflow for a magnitude beyond the double
// range. A magnitude below the range reads as the rounded subnormal or a signed zero.
NumberResult ReadNumber(std::string_view text);

// Reads the field that begins at `p` and ends at the next space, tab or `end`, as ReadNumber
// reads it, and moves `p` to the end of the field whatever the field holds.
NumberResult ReadNumberField(const char*& p, const char* end);

// A number written with at most this many places before its point, leading zeros included and
// its exponent added, is below 10^kSmallPlaces in magnitude whatever its digits.
inline constexpr int kSmallPlaces = 3;
// That bound: 10^kSmallPlaces.
inline constexpr double kSmallBelow = [] {
  double bound = 1;
  for (int place = 0; place < kSmallPlaces; ++place) bound *= 10;
  return bound;
}();

enum class NumberShape { kSmall, kAnyOther, kNotANumber };

// Checks the field that begins at `p` as ReadNumberField would read it, without its value, and
// moves `p` to the end of the field: kNotANumber exactly where ReadNumberField gives it, kSmall
// when the magnitude is surely below kSmallBelow, kAnyOther for every other number.
NumberShape CheckNumberField(const char*& p, const char* end);

// Throws the RunFailure for `field`, which ReadNumber gave `status` (kNotANumber or kOverflow):
// type mismatch or overflow, naming the field after `what` ("frequency ", or nothing for a
// value).
[[noreturn]] void FailBadNumber(NumberStatus status, std::string_view field,
                                std::string_view what = {});

// std::from_chars in general format for a double, rounded correctly on every platform. Fails
// as from_chars does.
std::from_chars_result ReadDouble(const char* first, const char* last, double& value);

}  // namespace tarnwick
