#include "decimal/write.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tarnwick {
namespace {

// The eight digits of `value` (below 10^8, leading zeros kept) as the values 0 to 9, one a
// byte, the first in the lowest: each step splits every group in two in parallel.
std::uint64_t DigitsOf(std::uint64_t value) {
  std::uint64_t v = (value / 10000) | ((value % 10000) << 32);
  // x * 10486 >> 20 is x / 100 for x below 10^4, and x * 103 >> 10 is x / 10 below 100.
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
  digits.high = DigitsOf(value / 100000000);
  digits.low = DigitsOf(value % 100000000);
  StoreDigits(digits.text, digits.high);
  StoreDigits(digits.text + 8, digits.low);
  return digits;
}

#ifdef __SIZEOF_INT128__
__extension__ typedef unsigned __int128 Uint128;

// 10^0 to 10^22; 10^20 and above need more than 64 bits.
constexpr Uint128 kPowersOfTen[] = {1ULL,
                                    10ULL,
                                    100ULL,
                                    1000ULL,
                                    10000ULL,
                                    100000ULL,
                                    1000000ULL,
                                    10000000ULL,
                                    100000000ULL,
                                    1000000000ULL,
                                    10000000000ULL,
                                    100000000000ULL,
                                    1000000000000ULL,
                                    10000000000000ULL,
                                    100000000000000ULL,
                                    1000000000000000ULL,
                                    10000000000000000ULL,
                                    100000000000000000ULL,
                                    1000000000000000000ULL,
                                    10000000000000000000ULL,
                                    static_cast<Uint128>(10000000000000000000ULL) * 10,
                                    static_cast<Uint128>(10000000000000000000ULL) * 100,
                                    static_cast<Uint128>(10000000000000000000ULL) * 1000};

// "%.15g" of a value with 1e-8 <= |value| < 1e15, which is every decibel value and every
// frequency below a petahertz, written at `to` with kNumberRoom bytes free; returns its end.
// The value is m * 2^q exactly; m * 10^k fits in 128 bits for k <= 22, so the fifteen digits
// round exactly as printf rounds them. nullptr outside the range.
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
    const Uint128 scaled = static_cast<Uint128>(m) * kPowersOfTen[k];
    const Uint128 one = Uint128{1} << shift;
    const Uint128 rest = scaled & (one - 1);
    const Uint128 half = one >> 1;
    digits = static_cast<std::uint64_t>(scaled >> shift);
    // The estimate may miss by one; the digits before rounding settle it.
    if (digits >= kHigh) {
      ++exponent;
      continue;
    }
    if (digits < kLow) {
      --exponent;
      continue;
    }
    if (rest > half || (rest == half && (digits & 1) != 0)) ++digits;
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
  const int last =
      low != 0 ? 7 + ((63 - std::countl_zero(low)) >> 3) : ((63 - std::countl_zero(high)) >> 3) - 1;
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
#else
char* WriteFifteenDigits(char*, double) { return nullptr; }
#endif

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
  const int zeros = written.high != 0 ? std::countr_zero(written.high) >> 3
                                      : 8 + (std::countr_zero(written.low) >> 3);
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
