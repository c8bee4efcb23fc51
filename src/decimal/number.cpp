#include "decimal/number.h"

#include <system_error>

#include "decimal/field.h"
#include "platform/platform.h"

namespace tarnwick {
namespace field {
namespace {

// The place of the first non-zero digit of a validated number, before its exponent field:
// 2 for "123.4", -2 for "0.05".
int LeadingPlace(const char* p, const char* end) {
  int place = 0;
  bool inFraction = false;
  for (; p != end && (IsDigit(*p) || *p == '.'); ++p) {
    if (*p == '.') {
      inFraction = true;
    } else if (*p != '0') {
      break;
    } else if (inFraction) {
      --place;
    }
  }
  if (inFraction) return place - 1;
  int integerDigits = 0;
  for (; p != end && IsDigit(*p); ++p) ++integerDigits;
  return integerDigits - 1;
}

}  // namespace

NumberResult ReadRounded(const char* digits, const char* end, bool negative, int exponent) {
  double value = 0;
  const auto [ptr, ec] = ReadDouble(digits, end, value);
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports both ends of the range alike; the first digit's place tells which.
    if (LeadingPlace(digits, end) + exponent > 0) return {0, NumberStatus::kOverflow};
    return {negative ? -0.0 : 0.0, NumberStatus::kOk};
  }
  if (ec != std::errc() || ptr != end) return {0, NumberStatus::kNotANumber};
  return {negative ? -value : value, NumberStatus::kOk};
}

}  // namespace field

NumberResult ReadNumber(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const NumberResult result = ReadNumberField(p, end);
  if (p != end) return {0, NumberStatus::kNotANumber};
  return result;
}

// Both readers work on a local cursor: through the caller's pointer every byte read would
// have to be stored back, since a char may alias the pointer itself.
NumberShape CheckNumberField(const char*& position, const char* const end) {
  const char* p = position;
  const NumberShape shape = field::CheckField(p, field::Text<false>{end});
  position = p;
  return shape;
}

NumberResult ReadNumberField(const char*& position, const char* const end) {
  const char* p = position;
  const NumberResult result = field::ReadField(p, field::Text<false>{end});
  position = p;
  return result;
}

}  // namespace tarnwick
