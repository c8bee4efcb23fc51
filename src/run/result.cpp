#include "run/result.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/platform.h"
#include "touchstone/touchstone.h"

namespace tarnwick {

std::string DeriveResultName(std::string_view inputName) {
  constexpr std::string_view kFrom = ".s4p";
  constexpr std::string_view kTo = ".csv";
  const std::size_t nameStart = FileNameStart(inputName);
  std::string result(inputName.substr(0, nameStart));
  const std::string_view fileName = inputName.substr(nameStart);
  std::size_t done = 0;
  for (std::size_t found = fileName.find(kFrom); found != std::string_view::npos;
       found = fileName.find(kFrom, done)) {
    result.append(fileName.substr(done, found - done)).append(kTo);
    done = found + kFrom.size();
  }
  if (done != 0) return result.append(fileName.substr(done));
  if (fileName.size() >= kFrom.size() &&
      EqualsLowerCase(fileName.substr(fileName.size() - kFrom.size()), kFrom)) {
    return result.append(fileName.substr(0, fileName.size() - kFrom.size())).append(kTo);
  }
  return result.append(fileName).append(kTo);
}

void WriteHeader(std::string& out) { out += "\"f(hz)\",\"SDD21(db)\"\r\n"; }

namespace {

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
// frequency below a petahertz. The value is m * 2^q exactly; m * 10^k fits in 128 bits for
// k <= 22, so the fifteen digits round exactly as printf rounds them. False outside the range.
bool AppendFifteenDigits(std::string& out, double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-8 && magnitude < 1e15)) return false;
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
    if (k < 0 || k > 22) return false;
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
  static constexpr char kPairs[] =
      "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
      "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
      "8081828384858687888990919293949596979899";
  char text[16];
  for (int i = 14; i > 0; i -= 2) {
    const std::size_t pair = static_cast<std::size_t>(digits % 100) * 2;
    digits /= 100;
    text[i] = kPairs[pair + 1];
    text[i - 1] = kPairs[pair];
  }
  text[0] = static_cast<char>('0' + digits);
  int last = 14;  // last digit kept: trailing zeros go
  while (last > 0 && text[last] == '0') --last;
  // Formatted on the stack and appended once: the output string checks its room per call.
  char written[32];
  char* w = written;
  if (value < 0) *w++ = '-';
  if (exponent < -4 || exponent >= 15) {
    *w++ = text[0];
    if (last > 0) {
      *w++ = '.';
      w = std::copy(text + 1, text + last + 1, w);
    }
    *w++ = 'e';
    *w++ = exponent < 0 ? '-' : '+';
    const int size = exponent < 0 ? -exponent : exponent;
    *w++ = static_cast<char>('0' + size / 10);
    *w++ = static_cast<char>('0' + size % 10);
  } else if (exponent < 0) {
    *w++ = '0';
    *w++ = '.';
    w = std::fill_n(w, -exponent - 1, '0');
    w = std::copy(text, text + last + 1, w);
  } else {
    w = std::copy(text, text + exponent + 1, w);
    if (last > exponent) {
      *w++ = '.';
      w = std::copy(text + exponent + 1, text + last + 1, w);
    }
  }
  out.append(written, w);
  return true;
}
#else
bool AppendFifteenDigits(std::string&, double) { return false; }
#endif

}  // namespace

void AppendNumber(std::string& out, double value) {
  if (AppendFifteenDigits(out, value)) return;
  // to_chars with general format and a precision is specified to match printf's "%.15g",
  // without printf's dependence on the locale.
  char buffer[32];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  out.append(buffer, written.ptr);
}

void WriteRow(std::string& out, double frequencyHz, double sdd21Db) {
  AppendNumber(out, frequencyHz);
  out += ',';
  AppendNumber(out, sdd21Db);
  out += "\r\n";
}

}  // namespace tarnwick
