// The number readers' inner loops, shared by the readers of bounded text (number.cpp) and of
// whole lines (the plain line reader, which calls them from its own loop to have them inlined).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "decimal/number.h"
#include "decimal/wide.h"
#include "target/target.h"
#include "text/fields.h"

namespace tarnwick::field {

// Where a field's text may stop. Bounded text ends at `end`, and nothing from `end` on may be
// read. Terminated text ends at `end` too, but the byte there is a CR or LF and kLinePadding
// bytes from it are readable: every scan stops at that byte without comparing with `end`.
template <bool kTerminated>
struct Text {
  const char* end;
  // Whether the byte at `p` (never past `end`) may be read.
  bool CanRead(const char* p) const { return kTerminated || p != end; }
  // Whether the eight bytes from `p` (never past `end`) may be read.
  bool CanLoadEight(const char* p) const { return kTerminated || end - p >= 8; }
};

// Every power of ten up to 1e22 is exact in a double. Never fails.
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
// The largest mantissa a double holds exactly.
inline constexpr std::uint64_t kMaxExactMantissa = std::uint64_t{1} << 53;
// Nineteen decimal digits always fit in 64 bits.
inline constexpr std::size_t kMaxMantissaDigits = 19;
// Far beyond any double; keeps an exponent from overflowing an int on absurd inputs.
inline constexpr int kExponentCap = 100000;
// 10^0 to 10^8.
inline constexpr std::uint64_t kPowersOfEightDigits[] = {1,      10,      100,      1000,     10000,
                                                         100000, 1000000, 10000000, 100000000};

// True for "0" to "9". Never fails.
inline bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// The value of four digits already less '0', first digit in the lowest byte: pairs of digits
// first, then the two pairs, each step one multiply in 32 bits. Never fails.
[[gnu::always_inline]] inline std::uint32_t FourDigits(std::uint32_t digits) {
  digits = digits * 10 + (digits >> 8);
  return ((digits & 0x00FF00FF) * (1 + (100 << 16))) >> 16;
}

// The value of eight digits already less '0', first digit in the lowest byte. Never fails.
[[gnu::always_inline]] inline std::uint64_t EightDigits(std::uint64_t digits) {
  if constexpr (!wide::kRegisters64) {
    // Without 64-bit registers every 64-bit multiply is three.
    return FourDigits(static_cast<std::uint32_t>(digits)) * 10000 +
           FourDigits(static_cast<std::uint32_t>(digits >> 32));
  }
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

// Loads the DigitWord at `p`; the eight bytes must be readable.
[[gnu::always_inline]] inline DigitWord LoadDigitWord(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
  const std::uint64_t values = word ^ 0x3030303030303030;
  return {values, (values | (values + 0x7676767676767676)) & 0x8080808080808080};
}

// Appends the run of digits at `p` to `mantissa`, moving `p` past it; returns its length.
// Eight bytes at a time where eight may be read: the digits are found and combined without a
// branch per digit.
template <bool kTerminated>
[[gnu::always_inline]] inline std::size_t ReadDigits(const char*& p, Text<kTerminated> text,
                                                     std::uint64_t& mantissa) {
  const char* const start = p;
  while (text.CanLoadEight(p)) {
    const DigitWord word = LoadDigitWord(p);
    if (word.flags == 0) {
      mantissa = mantissa * 100000000 + EightDigits(word.values);
      p += 8;
      continue;
    }
    const int count = wide::TrailingZeros(word.flags) >> 3;
    // Shifted up, the digits read as eight digits with leading zeros.
    const std::uint64_t digits = count == 0 ? 0 : word.values << (64 - 8 * count);
    mantissa = mantissa * kPowersOfEightDigits[count] + EightDigits(digits);
    p += count;
    return static_cast<std::size_t>(p - start);
  }
  for (; text.CanRead(p) && IsDigit(*p); ++p) {
    mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
  }
  return static_cast<std::size_t>(p - start);
}

// Moves `p` past the run of digits there, eight bytes at a time where eight may be read.
template <bool kTerminated>
[[gnu::always_inline]] inline void SkipDigits(const char*& p, Text<kTerminated> text) {
  while (text.CanLoadEight(p)) {
    const std::uint64_t flags = LoadDigitWord(p).flags;
    if (flags != 0) {
      p += wide::TrailingZeros(flags) >> 3;
      return;
    }
    p += 8;
  }
  while (text.CanRead(p) && IsDigit(*p)) ++p;
}

// Reads an exponent field, "e" or "E", an optional sign and digits, if one stands at `p`, and
// moves `p` past it. False when the "e" has no digit after it.
template <bool kTerminated>
[[gnu::always_inline]] inline bool ReadExponent(const char*& p, Text<kTerminated> text,
                                                int& exponent) {
  if (!text.CanRead(p) || (*p | 0x20) != 'e') return true;
  ++p;
  bool negative = false;
  if (text.CanRead(p)) {
    negative = *p == '-';
    p += negative | (*p == '+');
  }
  if (!text.CanRead(p) || !IsDigit(*p)) return false;
  for (; text.CanRead(p) && IsDigit(*p); ++p) {
    if (exponent < kExponentCap) exponent = exponent * 10 + (*p - '0');
  }
  if (negative) exponent = -exponent;
  return true;
}

// True when the number ends the field at `p`; otherwise moves `p` to the field's end.
template <bool kTerminated>
[[gnu::always_inline]] inline bool EndsTheField(const char*& p, Text<kTerminated> text) {
  if (p == text.end || IsSeparator(*p)) return true;
  while (p != text.end && !IsSeparator(*p)) ++p;
  return false;
}

// The rare path of ReadField, for `digits` to `end` already validated: more digits or a wider
// exponent than one exact product allows.
NumberResult ReadRounded(const char* digits, const char* end, bool negative, int exponent);

// The shape of a valid number from its whole digits (leading zeros counted) and its exponent:
// small only when that is sure.
inline NumberShape ShapeOf(int wholePlaces, int exponent) {
  return wholePlaces + exponent <= kSmallPlaces ? NumberShape::kSmall : NumberShape::kAnyOther;
}

// One bit per byte of the sixteen at `p` that is no digit, the first byte lowest. A bit above
// a byte past ASCII may be wrong where SSE2 is missing.
[[gnu::always_inline]] inline std::uint32_t NonDigitBits(const char* p) {
#ifdef TARNWICK_SSE2
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  const __m128i below = _mm_cmpgt_epi8(_mm_set1_epi8('0'), bytes);
  const __m128i above = _mm_cmpgt_epi8(bytes, _mm_set1_epi8('9'));
  return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_or_si128(below, above)));
#else
  const auto bits = [](std::uint64_t flags) {
    return static_cast<std::uint32_t>(((flags >> 7) * 0x0102040810204080) >> 56);
  };
  return bits(LoadDigitWord(p).flags) | bits(LoadDigitWord(p + 8).flags) << 8;
#endif
}

// CheckField for the usual written forms of terminated text: a field of at most fifteen bytes,
// with an exponent of one or two digits. The sixteen bytes at `p` are classified at once, so
// that finding the parts of the number waits on no byte read on the way. False, with `p` where
// it was, for any other field.
static_assert(kLinePadding >= 16, "a window is loaded from any byte before the line's end");
[[gnu::always_inline]] inline bool CheckWindow(const char*& p, const char* end,
                                               NumberShape& shape) {
  const unsigned sign = (*p == '+') | (*p == '-');
  // Bit i is set where byte i is no digit; the sign is passed over, and bit 16 stands for the
  // bytes past the window. A flag above a byte past ASCII may be wrong, but every byte is
  // looked at before the flags above it are used, and such a byte ends the check.
  std::uint32_t others = (NonDigitBits(p) | 1u << 16) & ~sign;
  int at = std::countr_zero(others);
  if (at == 16) return false;
  const int wholePlaces = at - static_cast<int>(sign);
  int fractionPlaces = 0;
  if (p[at] == '.') {
    others &= others - 1;
    const int next = std::countr_zero(others);
    if (next == 16) return false;
    fractionPlaces = next - at - 1;
    at = next;
  }
  if (wholePlaces + fractionPlaces == 0) return false;
  int exponent = 0;
  if ((p[at] | 0x20) == 'e') {
    others &= others - 1;
    int digits = at + 1;
    int next = std::countr_zero(others);
    const bool negative = p[digits] == '-';
    if (next == digits) {
      if (!negative && p[digits] != '+') return false;
      ++digits;
      others &= others - 1;
      next = std::countr_zero(others);
    }
    // Past the window, or past bit 16 when the sign was its last byte.
    if (next >= 16) return false;
    if (next - digits == 1) {
      exponent = p[digits] - '0';
    } else if (next - digits == 2) {
      exponent = (p[digits] - '0') * 10 + (p[digits + 1] - '0');
    } else {
      return false;
    }
    if (negative) exponent = -exponent;
    at = next;
  }
  if (p + at != end && !IsSeparator(p[at])) return false;
  p += at;
  shape = ShapeOf(wholePlaces, exponent);
  return true;
}

// CheckNumberField's work on a local cursor.
template <bool kTerminated>
[[gnu::always_inline]] inline NumberShape CheckField(const char*& p, Text<kTerminated> text) {
  if constexpr (kTerminated) {
    NumberShape shape;
    if (p != text.end && CheckWindow(p, text.end, shape)) return shape;
  }
  // Signs come in no order a branch could learn: stepped over without one.
  if (text.CanRead(p)) p += (*p == '+') | (*p == '-');
  const char* const digits = p;
  SkipDigits(p, text);
  // Leading zeros count as places here: only a surely small number needs no conversion.
  const int wholePlaces = static_cast<int>(p - digits);
  bool valid = wholePlaces != 0;
  if (text.CanRead(p) && *p == '.') {
    const char* const fraction = ++p;
    SkipDigits(p, text);
    valid = valid || p != fraction;
  }
  int exponent = 0;
  if (valid) valid = ReadExponent(p, text, exponent);
  if (!EndsTheField(p, text) || !valid) return NumberShape::kNotANumber;
  return ShapeOf(wholePlaces, exponent);
}

// ReadNumberField's work on a local cursor.
template <bool kTerminated>
[[gnu::always_inline]] inline NumberResult ReadField(const char*& p, Text<kTerminated> text) {
  bool negative = false;
  if (text.CanRead(p)) {
    negative = *p == '-';
    p += negative | (*p == '+');
  }
  const char* const digits = p;
  // Digits beyond the nineteenth wrap the mantissa; such numbers take the rare path.
  std::uint64_t mantissa = 0;
  // The whole part is short in most files (a frequency, a magnitude, an angle), the fraction
  // long: byte by byte here, eight at a time below.
  for (; text.CanRead(p) && IsDigit(*p); ++p) {
    mantissa = mantissa * 10 + static_cast<unsigned>(*p - '0');
  }
  std::size_t digitCount = static_cast<std::size_t>(p - digits);
  int fractionDigits = 0;
  if (text.CanRead(p) && *p == '.') {
    ++p;
    const std::size_t fraction = ReadDigits(p, text, mantissa);
    fractionDigits = static_cast<int>(fraction);
    digitCount += fraction;
  }
  bool valid = digitCount != 0;
  int exponent = 0;
  if (valid) valid = ReadExponent(p, text, exponent);
  const char* const numberEnd = p;
  if (!EndsTheField(p, text) || !valid) return {0, NumberStatus::kNotANumber};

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

}  // namespace tarnwick::field
