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

// Stores eight characters held one a byte, the first in the lowest, at `to`.
void Store(char* to, std::uint64_t characters) {
  if constexpr (std::endian::native == std::endian::big) characters = __builtin_bswap64(characters);
  std::memcpy(to, &characters, sizeof characters);
}

// Sixteen bytes in two words, the first in the lowest byte of `first`. A number's text is built
// in registers and stored once: text stored in pieces and loaded back at another offset waits
// for the stores to drain.
struct Words {
  std::uint64_t first;   // bytes 0 to 7
  std::uint64_t second;  // bytes 8 to 15
};

// For each count n from 0 to 16, the bytes below n set: the characters that a text keeps in
// front of a point put after its n-th.
constexpr auto kBytesBelow = [] {
  struct {
    Words mask[17];
  } table{};
  for (int n = 0; n <= 16; ++n) {
    for (int i = 0; i < n; ++i) {
      std::uint64_t& word = i < 8 ? table.mask[n].first : table.mask[n].second;
      word |= std::uint64_t{0xFF} << (8 * (i % 8));
    }
  }
  return table;
}();

// The stage that turns sixteen digits into text, in the integer registers: the code of every
// target. Each stage has the same members: Text, the sixteen bytes; DigitValues, the digits of
// two values below 10^8, leading zeros kept, as the values 0 to 9 one a byte; Characters, those
// as characters; Kept, how many of them run up to the last that is not 0 (the values not all
// 0); WithPoint, the text with a point after its first `before` characters (1 to 15) and the
// rest moved up one, the sixteenth lost; Store.
struct IntegerStage {
  using Text = Words;
  static Text DigitValues(std::uint32_t high, std::uint32_t low) {
    return {DigitsOf(high), DigitsOf(low)};
  }
  static Text Characters(Text values) {
    constexpr std::uint64_t kZeros = 0x3030303030303030;
    return {values.first + kZeros, values.second + kZeros};
  }
  static int Kept(Text values) {
    return values.second != 0 ? 9 + (wide::HighestBit(values.second) >> 3)
                              : 1 + (wide::HighestBit(values.first) >> 3);
  }
  static Text WithPoint(Text text, int before) {
    constexpr std::uint64_t kPoints = 0x2E2E2E2E2E2E2E2E;
    const Words keep = kBytesBelow.mask[before];
    const Words upTo = kBytesBelow.mask[before + 1];
    const Words moved{text.first << 8, (text.second << 8) | (text.first >> 56)};
    return {(text.first & keep.first) | (moved.first & ~upTo.first) |
                (kPoints & (upTo.first ^ keep.first)),
            (text.second & keep.second) | (moved.second & ~upTo.second) |
                (kPoints & (upTo.second ^ keep.second))};
  }
  static void Store(char* to, Text text) {
    tarnwick::Store(to, text.first);
    tarnwick::Store(to + 8, text.second);
  }
};

#ifdef TARNWICK_SSE2
// The same stage in a vector register: both values' digits at once, in half the integer stage's
// instructions.
struct VectorStage {
  using Text = __m128i;
  static Text DigitValues(std::uint32_t high, std::uint32_t low) {
    const __m128i x = _mm_set_epi32(0, static_cast<int>(low), 0, static_cast<int>(high));
    // Each value / 10^4, in the 32-bit lanes 0 and 2: bits 45 up of its product with
    // ceil(2^45 / 10^4), exact below 2^32.
    const __m128i thousands =
        _mm_srli_epi64(_mm_mul_epu32(x, _mm_set1_epi32(static_cast<int>(0xD1B71759))), 45);
    const __m128i units = _mm_sub_epi32(x, _mm_mul_epu32(thousands, _mm_set1_epi32(10000)));
    // The four groups of four digits, each in all four 16-bit lanes of its half of a register,
    // times 4 for the products below.
    const __m128i groups = _mm_or_si128(thousands, _mm_slli_epi64(units, 32));
    const __m128i packed = _mm_slli_epi16(_mm_packs_epi32(groups, groups), 2);
    const __m128i doubled = _mm_unpacklo_epi16(packed, packed);
    // A group abcd's four lanes become a, ab, abc and abcd (4 abcd * ceil(2^k / 10^n) >> 16,
    // then >> k - 2 - 16 as one more high product), and then each less ten times the one before
    // it: a, b, c, d. Checked for every group below 10^4.
    const __m128i reciprocals = _mm_set_epi16(-32768, 13108, 5243, 8389, -32768, 13108, 5243, 8389);
    const __m128i shifts =
        _mm_set_epi16(-32768, 1 << 13, 1 << 11, 1 << 7, -32768, 1 << 13, 1 << 11, 1 << 7);
    const auto digits = [&](__m128i group) {
      const __m128i prefixes = _mm_mulhi_epu16(_mm_mulhi_epu16(group, reciprocals), shifts);
      return _mm_sub_epi16(prefixes,
                           _mm_slli_epi64(_mm_mullo_epi16(prefixes, _mm_set1_epi16(10)), 16));
    };
    return _mm_packus_epi16(digits(_mm_unpacklo_epi32(doubled, doubled)),
                            digits(_mm_unpackhi_epi32(doubled, doubled)));
  }
  static Text Characters(Text values) { return _mm_add_epi8(values, _mm_set1_epi8('0')); }
  static int Kept(Text values) {
    const int zeros = _mm_movemask_epi8(_mm_cmpeq_epi8(values, _mm_setzero_si128()));
    return 32 - std::countl_zero(static_cast<std::uint32_t>(zeros ^ 0xFFFF));
  }
  static Text WithPoint(Text text, int before) {
    const __m128i keep = Load(kBytesBelow.mask[before]);
    const __m128i upTo = Load(kBytesBelow.mask[before + 1]);
    return _mm_or_si128(
        _mm_or_si128(_mm_and_si128(text, keep), _mm_andnot_si128(upTo, _mm_slli_si128(text, 1))),
        _mm_and_si128(_mm_xor_si128(upTo, keep), _mm_set1_epi8('.')));
  }
  static void Store(char* to, Text text) { _mm_storeu_si128(reinterpret_cast<__m128i*>(to), text); }

 private:
  // SSE2 is only on little-endian targets, where a mask's words are its bytes in order.
  static __m128i Load(const Words& words) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(&words));
  }
};
// The vector stage makes more digits in a given time, but each number's digits take longer: in a
// row of many cells it wins (all sixteen terms with their phase, 10 % less time); where one
// number a row stands between the long readings of records it loses (SDD21 alone, 4 % more).
using CellStage = VectorStage;
#else
using CellStage = IntegerStage;
#endif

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

// 10^-8 to 10^15 as the nearest doubles, 10^n at n + 8: the first eight are not exact.
constexpr auto kTenToThe = [] {
  struct {
    double power[24];
  } table{};
  for (int n = 0; n < 24; ++n) {
    double power = 1;
    for (int i = 0; i < (n < 8 ? 8 - n : n - 8); ++i) power *= 10;
    table.power[n] = n < 8 ? 1 / power : power;
  }
  return table;
}();

// m * 10^k, which is below 2^127 for m below 2^53 and k up to 22.
wide::Wide TimesPowerOfTen(std::uint64_t m, int k) {
  const wide::Wide& power = kPowersOfTen.power[k];
  const wide::Wide low = wide::Multiply(m, power.low);
  return {low.high + m * power.high, low.low};
}

// x / 2^shift for 0 < shift < 128, where the quotient fits in 64 bits: the quotient, then the
// remainder as the fraction's first 64 bits and whether any bit after them is set.
struct Quotient {
  std::uint64_t whole;
  std::uint64_t fraction;
  bool more;
};

Quotient DivideByPowerOfTwo(wide::Wide x, int shift) {
  if (shift < 64) {
    return {(x.high << (64 - shift)) | (x.low >> shift), x.low << (64 - shift), false};
  }
  if (shift == 64) return {x.high, x.low, false};
  return {x.high >> (shift - 64), (x.high << (128 - shift)) | (x.low >> (shift - 64)),
          (x.low << (128 - shift)) != 0};
}

// "%.15g" of a value with 1e-8 <= |value| < 1e15, which is every decibel value and every
// frequency below a petahertz, written at `to` with kNumberRoom bytes free; returns its end.
// The value is m * 2^q exactly; m * 10^k fits in 128 bits for k <= 22, so the fifteen digits
// round exactly as printf rounds them, on every target. nullptr outside the range.
template <class Stage>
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
  // floor(log10(2) * (biased - 1023)) is the decimal exponent or one below it, which the next
  // power settles; only where the nearest double to a negative power is below it can the
  // exponent still be one too high, which the digits before rounding show.
  int exponent = ((biased - 1023) * 78913) >> 18;
  exponent += magnitude >= kTenToThe.power[exponent + 9];
  Quotient scaled = DivideByPowerOfTwo(TimesPowerOfTen(m, 14 - exponent), shift);
  while (scaled.whole - kLow >= kHigh - kLow) {
    exponent += scaled.whole >= kHigh ? 1 : -1;
    const int k = 14 - exponent;
    if (k < 0 || k > 22) return nullptr;
    scaled = DivideByPowerOfTwo(TimesPowerOfTen(m, k), shift);
  }
  // Past half a unit rounds up; exactly half rounds to even. Added, not branched on: which way
  // a measured value rounds is a coin's toss.
  constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
  std::uint64_t digits = scaled.whole;
  digits += static_cast<std::uint64_t>(scaled.fraction > kHalf) |
            (static_cast<std::uint64_t>(scaled.fraction == kHalf) &
             (static_cast<std::uint64_t>(scaled.more) | (digits & 1)));
  if (digits == kHigh) {  // 9.99...95 rounds up to the next power of ten
    digits = kLow;
    ++exponent;
  }
  // The fifteen digits and a zero, the first digit in text's first character.
  const std::uint64_t sixteen = digits * 10;
  const std::uint64_t high = wide::DivideByHundredMillion(sixteen);
  // Both below 10^8, so 32 bits hold them and their difference.
  const typename Stage::Text values = Stage::DigitValues(
      static_cast<std::uint32_t>(high),
      static_cast<std::uint32_t>(sixteen) - static_cast<std::uint32_t>(high) * 100000000);
  const typename Stage::Text text = Stage::Characters(values);
  const int kept = Stage::Kept(values);  // trailing zeros go
  char* w = to;
  *w = '-';
  w += value < 0;
  if (exponent >= 0 && exponent < 15) {
    const int whole = exponent + 1;
    Stage::Store(w, Stage::WithPoint(text, whole));
    return w + (kept > whole ? kept + 1 : whole);
  }
  if (exponent < 0 && exponent >= -4) {
    Store(w, std::uint64_t{0x3030303030302E30});  // "0.000000"
    Stage::Store(w + 1 - exponent, text);
    return w + 1 - exponent + kept;
  }
  Stage::Store(w, Stage::WithPoint(text, 1));
  w += kept > 1 ? kept + 1 : 1;
  *w++ = 'e';
  *w++ = exponent < 0 ? '-' : '+';
  const int size = exponent < 0 ? -exponent : exponent;
  *w++ = static_cast<char>('0' + size / 10);
  *w++ = static_cast<char>('0' + size % 10);
  return w;
}

// "%.15g" of a whole number from 1 to below 10^15, which is its digits, no point and no
// exponent: most frequencies in hertz. At `to`, with kNumberRoom bytes free; returns its end,
// or nullptr for any other value.
char* WriteWholeNumber(char* to, double value) {
  if (!(value >= 1 && value < 1e15)) return nullptr;
  const auto whole = static_cast<std::uint64_t>(value);
  if (static_cast<double>(whole) != value) return nullptr;
  const std::uint64_t high = wide::DivideByHundredMillion(whole);
  const Words values = IntegerStage::DigitValues(
      static_cast<std::uint32_t>(high),
      static_cast<std::uint32_t>(whole) - static_cast<std::uint32_t>(high) * 100000000);
  const Words text = IntegerStage::Characters(values);
  // The leading zeros go: the first digit that is not 0 leads. There is at least one, the
  // value being below 10^15, and sixteen bytes are stored whatever the length.
  if (values.first != 0) {
    const int zeros = wide::TrailingZeros(values.first) & ~7;
    IntegerStage::Store(
        to, {(text.first >> zeros) | (text.second << (64 - zeros)), text.second >> zeros});
    return to + 16 - zeros / 8;
  }
  const int zeros = wide::TrailingZeros(values.second) & ~7;
  Store(to, text.second >> zeros);
  return to + 8 - zeros / 8;
}

template <class Stage>
char* WriteNumberBy(char* to, double value) {
  if (char* const end = WriteWholeNumber(to, value)) return end;
  if (char* const end = WriteFifteenDigits<Stage>(to, value)) return end;
  // to_chars with general format and a precision is specified to match printf's "%.15g",
  // without printf's dependence on the locale.
  return std::to_chars(to, to + kNumberRoom, value, std::chars_format::general, 15).ptr;
}

}  // namespace

char* WriteNumber(char* to, double value) { return WriteNumberBy<IntegerStage>(to, value); }

char* WriteCellNumber(char* to, double value) { return WriteNumberBy<CellStage>(to, value); }

void AppendNumber(std::string& out, double value) {
  char text[kNumberRoom];
  out.append(text, WriteNumber(text, value));
}

}  // namespace tarnwick
