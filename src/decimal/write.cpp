#include "decimal/write.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "decimal/wide.h"

namespace tarnwick {
namespace {

// The four digits of `x` (below 10^4, leading zeros kept) as the values 0 to 9, one a byte, the
// first in the lowest. x * 10486 >> 20 is x / 100 for x below 10^4, and x * 103 >> 10 is x / 10
// below 100.
[[maybe_unused]] std::uint32_t FourDigitsOf(std::uint32_t x) {
  const std::uint32_t hundreds = (x * 10486) >> 20;
  const std::uint32_t v = hundreds | ((x - hundreds * 100) << 16);
  const std::uint32_t tens = ((v * 103) >> 10) & 0x000F000F;
  return tens | ((v - tens * 10) << 8);
}

// The eight digits of `value` (below 10^8, leading zeros kept) as the values 0 to 9, one a
// byte, the first in the lowest: each step splits every group in two, in parallel where the
// registers hold all eight.
std::uint64_t DigitsOf(std::uint32_t value) {
  if constexpr (!wide::kRegisters64) {
    return FourDigitsOf(value / 10000) | (std::uint64_t{FourDigitsOf(value % 10000)} << 32);
  }
  std::uint64_t v = (value / 10000) | (std::uint64_t{value % 10000} << 32);
  const std::uint64_t hundreds = ((v * 10486) >> 20) & 0x0000007F0000007F;
  v = hundreds | ((v - hundreds * 100) << 16);
  const std::uint64_t tens = ((v * 103) >> 10) & 0x000F000F000F000F;
  return tens | ((v - tens * 10) << 8);
}

// Writes the digits DigitsOf gives as eight characters at `to`.
void StoreDigits(char* to, std::uint64_t digits) {
  digits += 0x3030303030303030;
  if constexpr (std::endian::native == std::endian::big) digits = __builtin_bswap64(digits);
  std::memcpy(to, &digits, sizeof digits);
}

// The sixteen digits of a value below 10^16, leading zeros kept, as text and as the DigitsOf
// of each half, whose zero bytes tell where leading and trailing zeros are.
struct SixteenDigits {
  // The digits from text[0]; the zeros after them let a copy move sixteen bytes from any digit.
  char text[32] = {};
  std::uint64_t high;
  std::uint64_t low;
};

SixteenDigits DigitTextOf(std::uint64_t value) {
  SixteenDigits digits;
  const std::uint64_t high = wide::DivideByHundredMillion(value);
  // Both below 10^8, so 32 bits hold them and their difference.
  digits.high = DigitsOf(static_cast<std::uint32_t>(high));
  digits.low =
      DigitsOf(static_cast<std::uint32_t>(value) - static_cast<std::uint32_t>(high) * 100000000);
  StoreDigits(digits.text, digits.high);
  StoreDigits(digits.text + 8, digits.low);
  return digits;
}

// 10^0 to 10^22, all exact in 128 bits; from 10^20 on they need more than 64.
constexpr auto kPowersOfTen = [] {
  struct {
    wide::Wide power[23];
  } table{};
  wide::Wide power{0, 1};
  for (wide::Wide& entry : table.power) {
    entry = power;
    const wide::Wide low = wide::Multiply(power.low, 10);
    power = {power.high * 10 + low.high, low.low};
  }
  return table;
}();

// m * 10^k, which is below 2^127 for m below 2^53 and k up to 22.
wide::Wide TimesPowerOfTen(std::uint64_t m, int k) {
  const wide::Wide& power = kPowersOfTen.power[k];
  const wide::Wide low = wide::Multiply(m, power.low);
  return {low.high + m * power.high, low.low};
}

// Bits `shift` and up of `x`, for 0 < shift < 128, when they fit in 64 bits.
std::uint64_t BitsFrom(wide::Wide x, int shift) {
  if (shift >= 64) return x.high >> (shift - 64);
  return (x.high << (64 - shift)) | (x.low >> shift);
}

// Whether bit `place` of `x` is set, and whether any bit below it is.
bool BitIsSet(wide::Wide x, int place) {
  return ((place >= 64 ? x.high >> (place - 64) : x.low >> place) & 1) != 0;
}
bool AnyBitBelow(wide::Wide x, int place) {
  if (place >= 64) {
    return x.low != 0 || (x.high & ((std::uint64_t{1} << (place - 64)) - 1)) != 0;
  }
  return (x.low & ((std::uint64_t{1} << place) - 1)) != 0;
}

// "%.15g" of a value with 1e-8 <= |value| < 1e15, which is every decibel value and every
// frequency below a petahertz, written at `to` with kNumberRoom bytes free; returns its end.
// The value is m * 2^q exactly; m * 10^k fits in 128 bits for k <= 22, so the fifteen digits
// round exactly as printf rounds them, on every target. nullptr outside the range.
char* WriteFifteenDigits(char* to, double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-8 && magnitude < 1e15)) return nullptr;
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int shift = 1075 - biased;  // value = m / 2^shift, and shift > 0 in this range
  constexpr std::uint64_t kLow = 100000000000000;    // 10^14
  constexpr std::uint64_t kHigh = 1000000000000000;  // 10^15
  // floor(log10(2) * (biased - 1023)) is the decimal exponent or one below it.
  int exponent = ((biased - 1023) * 78913) >> 18;
  std::uint64_t digits = 0;
  for (;;) {
    const int k = 14 - exponent;
    if (k < 0 || k > 22) return nullptr;
    const wide::Wide scaled = TimesPowerOfTen(m, k);
    digits = BitsFrom(scaled, shift);
    // The estimate may miss by one; the digits before rounding settle it.
    if (digits >= kHigh) {
      ++exponent;
      continue;
    }
    if (digits < kLow) {
      --exponent;
      continue;
    }
    // Past half a unit rounds up; exactly half rounds to even.
    if (BitIsSet(scaled, shift - 1) && (AnyBitBelow(scaled, shift - 1) || (digits & 1) != 0)) {
      ++digits;
    }
    if (digits == kHigh) {  // 9.99...95 rounds up to the next power of ten
      digits = kLow;
      ++exponent;
    }
    break;
  }
  // The fifteen digits as text from text[1], text[0] being a leading zero.
  const SixteenDigits written = DigitTextOf(digits);
  const char* const text = written.text;
  const std::uint64_t high = written.high;
  const std::uint64_t low = written.low;
  // The last digit kept, counted from 0 at text[1]: trailing zeros go.
  const int last = low != 0 ? 7 + (wide::HighestBit(low) >> 3) : (wide::HighestBit(high) >> 3) - 1;
  char* w = to;
  *w = '-';
  w += value < 0;
  if (exponent >= 0 && exponent < 15) {
    std::memcpy(w, text + 1, 16);
    w += exponent + 1;
    if (last > exponent) {
      *w = '.';
      std::memcpy(w + 1, text + 2 + exponent, 16);
      w += 1 + last - exponent;
    }
  } else if (exponent < 0 && exponent >= -4) {
    std::memcpy(w, "0.000", 5);
    w += 1 - exponent;
    std::memcpy(w, text + 1, 16);
    w += last + 1;
  } else {
    *w++ = text[1];
    if (last > 0) {
      *w = '.';
      std::memcpy(w + 1, text + 2, 16);
      w += 1 + last;
    }
    *w++ = 'e';
    *w++ = exponent < 0 ? '-' : '+';
    const int size = exponent < 0 ? -exponent : exponent;
    *w++ = static_cast<char>('0' + size / 10);
    *w++ = static_cast<char>('0' + size % 10);
  }
  return w;
}

// "%.15g" of a whole number from 1 to below 10^15, which is its digits, no point and no
// exponent: most frequencies in hertz. At `to`, with kNumberRoom bytes free; returns its end,
// or nullptr for any other value.
char* WriteWholeNumber(char* to, double value) {
  if (!(value >= 1 && value < 1e15)) return nullptr;
  const auto whole = static_cast<std::uint64_t>(value);
  if (static_cast<double>(whole) != value) return nullptr;
  const SixteenDigits written = DigitTextOf(whole);
  // The leading zeros go: the first digit that is not 0 leads. Sixteen bytes are copied
  // whatever the length, which is one move.
  const int zeros = written.high != 0 ? wide::TrailingZeros(written.high) >> 3
                                      : 8 + (wide::TrailingZeros(written.low) >> 3);
  std::memcpy(to, written.text + zeros, 16);
  return to + 16 - zeros;
}

}  // namespace

char* WriteNumber(char* to, double value) {
  if (char* const end = WriteWholeNumber(to, value)) return end;
  if (char* const end = WriteFifteenDigits(to, value)) return end;
  // to_chars with general format and a precision is specified to match printf's "%.15g",
  // without printf's dependence on the locale.
  return std::to_chars(to, to + kNumberRoom, value, std::chars_format::general, 15).ptr;
}

void AppendNumber(std::string& out, double value) {
  char text[kNumberRoom];
  out.append(text, WriteNumber(text, value));
}

}  // namespace tarnwick
