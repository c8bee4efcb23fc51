#include "decimal/number.h"

#include "target/target.h"

#ifdef TARNWICK_FROM_CHARS_ON_X87
#include <float.h>
#endif

#include <string>
#include <system_error>

#include "decimal/field.h"
#include "failure/failure.h"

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

void FailBadNumber(NumberStatus status, std::string_view field, std::string_view what) {
  const std::string named = std::string(what) + QuoteText(field);
  if (status == NumberStatus::kOverflow) {
    Fail(FailureCode::kOverflow, named + " is beyond the double range");
  }
  Fail(FailureCode::kTypeMismatch, named + " is not a number");
}

std::from_chars_result ReadDouble(const char* first, const char* last, double& value) {
#ifdef TARNWICK_FROM_CHARS_ON_X87
  // At the x87 unit's default 64-bit precision the result is rounded twice, once to 64 and once
  // to 53 bits, and is then off by one unit on rare long inputs. At 53 bits it rounds once. Only
  // around the call: mingw's pow is less exact when 53 bits are set for the whole run.
  unsigned int previous = 0;
  _controlfp_s(&previous, 0, 0);
  unsigned int ignored = 0;
  _controlfp_s(&ignored, _PC_53, _MCW_PC);
  const std::from_chars_result result =
      std::from_chars(first, last, value, std::chars_format::general);
  _controlfp_s(&ignored, previous & _MCW_PC, _MCW_PC);
  return result;
#else
  return std::from_chars(first, last, value, std::chars_format::general);
#endif
}

}  // namespace tarnwick
