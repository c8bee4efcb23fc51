#include "run/result.h"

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
  int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
  std::uint64_t digits = 0;
  for (;;) {
    const int k = 14 - exponent;
    if (k < 0 || k > 22) return false;
    Uint128 scaled = m;
    for (int i = 0; i < k; ++i) scaled *= 10;
    const Uint128 one = Uint128{1} << shift;
    const Uint128 rest = scaled & (one - 1);
    const Uint128 half = one >> 1;
    digits = static_cast<std::uint64_t>(scaled >> shift);
    // log10 may miss by one next to a power of ten; the digits before rounding settle it.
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
  char text[15];
  for (int i = 14; i >= 0; --i) {
    text[i] = static_cast<char>('0' + digits % 10);
    digits /= 10;
  }
  int last = 14;  // last digit kept: trailing zeros go
  while (last > 0 && text[last] == '0') --last;
  if (value < 0) out += '-';
  if (exponent < -4) {
    out += text[0];
    if (last > 0) out.append(1, '.').append(text + 1, static_cast<std::size_t>(last));
    out += exponent < -9 ? "e-" : "e-0";
    out += std::to_string(-exponent);
  } else if (exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(text, static_cast<std::size_t>(last + 1));
  } else {
    out.append(text, static_cast<std::size_t>(exponent + 1));
    if (last > exponent) {
      out += '.';
      out.append(text + exponent + 1, static_cast<std::size_t>(last - exponent));
    }
  }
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
