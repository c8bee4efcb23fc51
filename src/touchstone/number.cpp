#include "touchstone/number.h"

#include <cstdint>
#include <system_error>

#include "platform/platform.h"

namespace tarnwick {
namespace {

// Every power of ten up to 1e22 is exact in a double, so one multiplication or division by
// it rounds correctly when the mantissa itself is exact (at most 2^53).
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;
constexpr int kMaxMantissaDigits = 19;
// Far beyond any double; keeps the exponent sum from overflowing an int on absurd inputs.
constexpr int kExponentCap = 100000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The rare path: more digits or a wider exponent than the exact product allows.
NumberResult ReadRounded(const char* digits, const char* end, bool negative, int leadExponent) {
  double value = 0;
  const auto [ptr, ec] = ReadDouble(digits, end, value);
  if (ec == std::errc::result_out_of_range) {
    // from_chars reports both ends of the range alike; the first digit's place tells which.
    if (leadExponent > 0) return {0, NumberStatus::kOverflow};
    return {negative ? -0.0 : 0.0, NumberStatus::kOk};
  }
  if (ec != std::errc() || ptr != end) return {0, NumberStatus::kNotANumber};
  return {negative ? -value : value, NumberStatus::kOk};
}

}  // namespace

NumberResult ReadNumber(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  const char* const digits = p;
  std::uint64_t mantissa = 0;
  int kept = 0;          // significant digits held in the mantissa
  bool dropped = false;  // a non-zero digit did not fit in the mantissa
  int scale = 0;         // power of ten to apply to the mantissa
  int leadExponent = 0;  // place of the first non-zero digit, before the exponent field
  bool anyDigit = false;
  bool seenNonZero = false;

  for (; p != end && IsDigit(*p); ++p) {
    anyDigit = true;
    const int digit = *p - '0';
    if (seenNonZero) ++leadExponent;
    if (!seenNonZero && digit == 0) continue;
    seenNonZero = true;
    if (kept < kMaxMantissaDigits) {
      mantissa = mantissa * 10 + static_cast<std::uint64_t>(digit);
      ++kept;
    } else {
      dropped = dropped || digit != 0;
      ++scale;
    }
  }
  if (p != end && *p == '.') {
    ++p;
    for (; p != end && IsDigit(*p); ++p) {
      anyDigit = true;
      const int digit = *p - '0';
      if (!seenNonZero) {
        --leadExponent;
        if (digit == 0) {
          --scale;
          continue;
        }
        seenNonZero = true;
      }
      if (kept < kMaxMantissaDigits) {
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(digit);
        ++kept;
        --scale;
      } else {
        dropped = dropped || digit != 0;
      }
    }
  }
  if (!anyDigit) return {0, NumberStatus::kNotANumber};

  int exponent = 0;
  if (p != end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negativeExponent = false;
    if (p != end && (*p == '+' || *p == '-')) {
      negativeExponent = *p == '-';
      ++p;
    }
    if (p == end || !IsDigit(*p)) return {0, NumberStatus::kNotANumber};
    for (; p != end && IsDigit(*p); ++p) {
      if (exponent < kExponentCap) exponent = exponent * 10 + (*p - '0');
    }
    if (negativeExponent) exponent = -exponent;
  }
  if (p != end) return {0, NumberStatus::kNotANumber};

  if (mantissa == 0) return {negative ? -0.0 : 0.0, NumberStatus::kOk};
  const int power = scale + exponent;
  if (!dropped && mantissa <= kMaxExactMantissa && power >= -22 && power <= 22) {
    double value = static_cast<double>(mantissa);
    value = power < 0 ? value / kExactPowersOfTen[-power] : value * kExactPowersOfTen[power];
    return {negative ? -value : value, NumberStatus::kOk};
  }
  return ReadRounded(digits, end, negative, leadExponent + exponent);
}

}  // namespace tarnwick
