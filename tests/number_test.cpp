/*
 * Holds ReadNumber to the texts it accepts, the double it gives and the NumberStatus it reports.
 * Tables of chosen texts cover accepted forms, the sign of zero, refused forms and overflow. A
 * seeded run then builds a million decimal texts and compares each reading with the standard
 * library's, bit for bit where the value is in range.
 */
#include "touchstone/number.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace tarnwick {
namespace {

// The expected value is a C++ literal, so the compiler's rounding of the same digits is the
// measure.
struct Accepted {
  const char* text;
  double value;
};

TEST(ReadNumber, AcceptsTheDecimalForms) {
  // Too small a number is no error: 1e-400 reads as 0. Zero digits stay zero under a huge
  // exponent, so 0e999999999999 must not overflow. 9007199254740993 is 2^53 + 1, halfway between
  // two doubles, and checks rounding to even.
  const Accepted cases[] = {
      {"0", 0},
      {"42", 42},
      {"-0.5", -0.5},
      {"+1.25", 1.25},
      {".5", 0.5},
      {"5.", 5},
      {"-.5e1", -5},
      {"1e3", 1000},
      {"1E+3", 1000},
      {"2.5e-3", 0.0025},
      {"0000.000100", 0.0001},
      {"0.123456789", 0.123456789},
      {"-1.234567e-01", -0.1234567},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"4.9406564584124654e-324", 4.9406564584124654e-324},
      {"1e-310", 1e-310},
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
      {"0.1000000000000000055511151231257827", 0.1},
      {"9007199254740993", 9007199254740993.0},
      {"1e-400", 0},
      {"0e999999999999", 0},
  };
  for (const Accepted& c : cases) {
    const NumberResult result = ReadNumber(c.text);
    EXPECT_EQ(result.status, NumberStatus::kOk) << c.text;
    EXPECT_EQ(result.value, c.value) << c.text;
  }
}

TEST(ReadNumber, KeepsTheSignOfZero) {
  // Asked by sign bit because -0.0 == 0.0 would let a lost sign pass.
  EXPECT_TRUE(std::signbit(ReadNumber("-0").value));
  EXPECT_TRUE(std::signbit(ReadNumber("-1e-400").value));
  EXPECT_FALSE(std::signbit(ReadNumber("0.0").value));
}

TEST(ReadNumber, RejectsOtherForms) {
  // The whole text has to be the number, so a blank, tab or byte order mark around it refuses it.
  for (const char* text : {"",
                           ".",
                           "+",
                           "-",
                           "e5",
                           ".e5",
                           "1e",
                           "1e+",
                           "1.5x",
                           "inf",
                           "-inf",
                           "nan",
                           "0x1p3",
                           "1,5",
                           "1.0D+00",
                           "--1",
                           "+-1",
                           "1 ",
                           " 1",
                           "1..2",
                           "1e5.5",
                           "\xEF\xBB\xBF"
                           "1",
                           "1\t"}) {
    EXPECT_EQ(ReadNumber(text).status, NumberStatus::kNotANumber) << '"' << text << '"';
  }
}

TEST(ReadNumber, ReportsOverflowBeyondTheDoubleRange) {
  // The exponent alone does not decide: e300 is in range, but the long digits before it carry the
  // value past the largest double.
  for (const char* text : {"1e309", "-1e309", "1.7976931348623159e308", "1e99999999999999",
                           "1000000000000000000000000000000e300"}) {
    EXPECT_EQ(ReadNumber(text).status, NumberStatus::kOverflow) << text;
  }
}

// The exact-product shortcut must agree with a correctly rounded reading everywhere.
TEST(ReadNumber, AgreesWithFromCharsOnGeneratedNumbers) {
  std::mt19937_64 random(20261223);
  // Up to 25 digits go beyond what a 64-bit integer holds.
  std::uniform_int_distribution<int> digitCount(1, 25);
  std::uniform_int_distribution<int> exponent(-340, 320);
  std::uniform_int_distribution<int> smallExponent(-30, 30);
  std::uniform_int_distribution<int> digit(0, 9);
  std::string text;
  for (int i = 0; i < 1'000'000; ++i) {
    text.clear();
    if (random() & 1) text += '-';
    const int digits = digitCount(random);
    // Runs from 0 to digits: with three digits, 0 gives ".123", 1 gives "1.23", and 3 writes no
    // point at all.
    const int point = static_cast<int>(random() % static_cast<std::uint64_t>(digits + 1));
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + digit(random));
    }
    const int form = static_cast<int>(random() % 3);
    if (form == 1) text += "e" + std::to_string(smallExponent(random));
    if (form == 2) text += "E" + std::to_string(exponent(random));

    // The reference reads the magnitude only; the sign is put back on expected below.
    const char* begin = text.data() + (text[0] == '-' ? 1 : 0);
    double expected = 0;
    const auto [ptr, ec] =
        std::from_chars(begin, text.data() + text.size(), expected, std::chars_format::general);
    const NumberResult got = ReadNumber(text);
    // from_chars reports both ends with this one error and leaves expected at 0, so there is no
    // value to compare.
    if (ec == std::errc::result_out_of_range) {
      // Below the range reads as zero, above it is an overflow; long double tells which.
      if (std::fabs(std::strtold(text.c_str(), nullptr)) > 1) {
        ASSERT_EQ(got.status, NumberStatus::kOverflow) << text;
      } else {
        ASSERT_EQ(got.status, NumberStatus::kOk) << text;
        ASSERT_EQ(got.value, 0) << text;
      }
      continue;
    }
    ASSERT_EQ(ec, std::errc()) << text;
    ASSERT_EQ(got.status, NumberStatus::kOk) << text;
    if (text[0] == '-') expected = -expected;
    // Compared as bits so that -0 and 0 count as different.
    std::uint64_t gotBits;
    std::uint64_t expectedBits;
    std::memcpy(&gotBits, &got.value, sizeof gotBits);
    std::memcpy(&expectedBits, &expected, sizeof expectedBits);
    ASSERT_EQ(gotBits, expectedBits) << text;
  }
}

}  // namespace
}  // namespace tarnwick
