#include "touchstone/number.h"

#include <bit>
#include <cstdint>
#include <cstring>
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
// Nineteen decimal digits always fit in 64 bits.
constexpr std::size_t kMaxMantissaDigits = 19;
// Far beyond any double; keeps the exponent from overflowing an int on absurd inputs.
constexpr int kExponentCap = 100000;

bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

constexpr std::uint64_t kPowersOfTen[] = {1,      10,      100,      1000,     10000,
                                          100000, 1000000, 10000000, 100000000};

// The value of eight digits already less '0', first digit in the lowest byte.
std::uint64_t EightDigits(std::uint64_t digits) {
  digits = digits * 10 + (digits >> 8);
  return ((digits & 0x000000FF000000FF) * (100 + (1000000ULL << 32)) +
          ((digits >> 16) & 0x000000FF000000FF) * (1 + (10000ULL << 32))) >>
         32;
}

// The eight bytes at `p` less '0' each, the first in the lowest byte, and a flag (the byte's
// high bit) on each byte that is not a digit. A carry out of a flagged byte can flag the
// bytes above it, so only the lowest flag is exact.
struct DigitWord {
  std::uint64_t values;
  std::uint64_t flags;
};

[[gnu::always_inline]] inline DigitWord LoadDigitWord(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  const std::uint64_t values = word ^ 0x3030303030303030;
  return {values, (values | (values + 0x7676767676767676)) & 0x8080808080808080};
}

// Appends the run of digits at `p` to `mantissa`, moving `p` past it; returns its length.
// Eight bytes at a time where eight remain: the digits are found and combined without a
// branch per digit.
[[gnu::always_inline]] inline std::size_t ReadDigits(const char*& p, const char* end,
                                                     std::uint64_t& mantissa) {
  const char* const start = p;
  while (end - p >= 8) {
    const DigitWord word = LoadDigitWord(p);
    if (word.flags == 0) {
      mantissa = mantissa * 100000000 + EightDigits(word.values);
      p += 8;
      continue;
    }
    const int count = std::countr_zero(word.flags) >> 3;
    // Shifted up, the digits read as eight digits with leading zeros.
    const std::uint64_t digits = count == 0 ? 0 : word.values << (64 - 8 * count);
    mantissa = mantissa * kPowersOfTen[count] + EightDigits(digits);
    p += count;
    return static_cast<std::size_t>(p - start);
  }
  for (; p != end && IsDigit(*p); ++p) {
    mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
  }
  return static_cast<std::size_t>(p - start);
}

// Moves `p` past the run of digits there, eight bytes at a time where eight remain.
[[gnu::always_inline]] inline void SkipDigits(const char*& p, const char* end) {
  while (end - p >= 8) {
    const std::uint64_t flags = LoadDigitWord(p).flags;
    if (flags != 0) {
      p += std::countr_zero(flags) >> 3;
      return;
    }
    p += 8;
  }
  while (p != end && IsDigit(*p)) ++p;
}

// Reads an exponent field, "e" or "E", an optional sign and digits, if one stands at `p`, and
// moves `p` past it. False when the "e" has no digit after it.
[[gnu::always_inline]] inline bool ReadExponent(const char*& p, const char* end, int& exponent) {
  if (p == end || (*p != 'e' && *p != 'E')) return true;
  ++p;
  bool negative = false;
  if (p != end) {
    negative = *p == '-';
    p += negative | (*p == '+');
  }
  if (p == end || !IsDigit(*p)) return false;
  for (; p != end && IsDigit(*p); ++p) {
    if (exponent < kExponentCap) exponent = exponent * 10 + (*p - '0');
  }
  if (negative) exponent = -exponent;
  return true;
}

// True when the number ends the field at `p`; otherwise moves `p` to the field's end.
[[gnu::always_inline]] inline bool EndsTheField(const char*& p, const char* end) {
  if (p == end || IsSeparator(*p)) return true;
  while (p != end && !IsSeparator(*p)) ++p;
  return false;
}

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

// The rare path: more digits or a wider exponent than one exact product allows.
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

[[gnu::always_inline]] inline NumberShape CheckField(const char*& p, const char* const end) {
  // Signs come in no order a branch could learn: stepped over without one.
  if (p != end) p += (*p == '+') | (*p == '-');
  const char* const digits = p;
  SkipDigits(p, end);
  // Leading zeros count as places here: only a surely small number needs no conversion.
  const int wholePlaces = static_cast<int>(p - digits);
  bool valid = wholePlaces != 0;
  if (p != end && *p == '.') {
    const char* const fraction = ++p;
    SkipDigits(p, end);
    valid = valid || p != fraction;
  }
  int exponent = 0;
  if (valid) valid = ReadExponent(p, end, exponent);
  if (!EndsTheField(p, end) || !valid) return NumberShape::kNotANumber;
  return wholePlaces + exponent <= 3 ? NumberShape::kBelowThousand : NumberShape::kAnyOther;
}

[[gnu::always_inline]] inline NumberResult ReadField(const char*& p, const char* const end) {
  bool negative = false;
  if (p != end) {
    negative = *p == '-';
    p += negative | (*p == '+');
  }
  const char* const digits = p;
  // Digits beyond the nineteenth wrap the mantissa; such numbers take the rare path.
  std::uint64_t mantissa = 0;
  // The whole part is short in most files (a frequency, a magnitude, an angle), the fraction
  // long: byte by byte here, eight at a time below.
  for (; p != end && IsDigit(*p); ++p) mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
  std::size_t digitCount = static_cast<std::size_t>(p - digits);
  int fractionDigits = 0;
  if (p != end && *p == '.') {
    ++p;
    const std::size_t fraction = ReadDigits(p, end, mantissa);
    fractionDigits = static_cast<int>(fraction);
    digitCount += fraction;
  }
  bool valid = digitCount != 0;
  int exponent = 0;
  if (valid) valid = ReadExponent(p, end, exponent);
  const char* const numberEnd = p;
  if (!EndsTheField(p, end) || !valid) return {0, NumberStatus::kNotANumber};

  if (digitCount <= kMaxMantissaDigits) {
    if (mantissa == 0) return {negative ? -0.0 : 0.0, NumberStatus::kOk};
    const int power = exponent - fractionDigits;
    if (mantissa <= kMaxExactMantissa && power >= -22 && power <= 22) {
      double value = static_cast<double>(mantissa);
      value = power < 0 ? value / kExactPowersOfTen[-power] : value * kExactPowersOfTen[power];
      return {negative ? -value : value, NumberStatus::kOk};
    }
  }
  return ReadRounded(digits, numberEnd, negative, exponent);
}

}  // namespace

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
  const NumberShape shape = CheckField(p, end);
  position = p;
  return shape;
}

NumberResult ReadNumberField(const char*& position, const char* const end) {
  const char* p = position;
  const NumberResult result = ReadField(p, end);
  position = p;
  return result;
}

}  // namespace tarnwick
