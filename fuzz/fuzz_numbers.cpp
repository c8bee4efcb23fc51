// Fuzz target: reading and writing numbers. A field that reads as a number must read as
// from_chars reads the same digits, and every double must be written, by both writers, as
// printf's fifteen digits.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "decimal/number.h"
#include "decimal/write.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const tarnwick::NumberResult number = tarnwick::ReadNumber(text);
  if (number.status != tarnwick::NumberStatus::kOk) return 0;
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  double expected = 0;
  const auto [ptr, ec] =
      tarnwick::ReadDouble(digits.data(), digits.data() + digits.size(), expected);
  if (ec == std::errc()) {
    if (ptr != digits.data() + digits.size()) std::abort();
    if (text[0] == '-') expected = -expected;
    if (std::memcmp(&expected, &number.value, sizeof expected) != 0) std::abort();
  } else if (number.value != 0) {
    std::abort();  // out of range but read as a non-zero number
  }
  std::string written;
  tarnwick::AppendNumber(written, number.value);
  char printed[64];
  std::snprintf(printed, sizeof printed, "%.15g", number.value);
  if (written != printed) std::abort();
  char cell[tarnwick::kNumberRoom];
  if (std::string_view(cell, tarnwick::WriteCellNumber(cell, number.value)) != printed) {
    std::abort();
  }
  return 0;
}
