#include "mixedmode/sdd21.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decimal/write.h"
#include "failure_of.h"
#include "run/result.h"

namespace tarnwick {
namespace {

void Set(SParamTable& table, int row, int column, double a, double b) {
  table.cell[row][column][1] = a;
  table.cell[row][column][2] = b;
}

// Compared as the row writes it: the last printed digit is what must match.
std::string Printed(double value) {
  std::string text;
  AppendNumber(text, value);
  return text;
}

TEST(ComputeSdd21Db, ConvertsEachFormat) {
  SParamTable ri;
  Set(ri, 2, 1, 1, 0);
  EXPECT_EQ(Printed(ComputeSdd21Db(ri, DataFormat::kRealImaginary)), "-6.02059991327962");
  EXPECT_EQ(Printed(ComputeSdd21Db(ri, ParseDataFormat("ri"))), "-6.02059991327962");

  SParamTable ma;
  Set(ma, 2, 1, 1, 0);
  EXPECT_EQ(Printed(ComputeSdd21Db(ma, ParseDataFormat("Ma"))), "-6.02059991327962");

  // The six-decimal pi leaves cos(90 degrees) at 3.3e-7; the magnitude still comes out 1.
  SParamTable quarter;
  Set(quarter, 2, 1, 2, 90);
  EXPECT_EQ(Printed(ComputeSdd21Db(quarter, DataFormat::kMagnitudeAngle)), "0");

  // Unwritten cells are 0 dB, so magnitude 1, and S41 and S23 count too.
  SParamTable db;
  Set(db, 2, 1, -6, 45);
  Set(db, 4, 3, -20, -30);
  EXPECT_EQ(Printed(ComputeSdd21Db(db, ParseDataFormat("dB"))), "-2.00116913077224");

  SParamTable mixed;
  Set(mixed, 2, 1, 0.3, -0.4);
  Set(mixed, 4, 1, -0.1, 0.2);
  Set(mixed, 2, 3, 0.05, -0.01);
  Set(mixed, 4, 3, 0.02, 0.03);
  Set(mixed, 1, 1, 1e300, -1e300);  // unused cells do not matter in RI
  EXPECT_EQ(Printed(ComputeSdd21Db(mixed, DataFormat::kRealImaginary)), "-9.4836519601288");
}

TEST(ComputeSdd21Db, ReadsThePairsNamed) {
  // Ports 2,4 in and 1,3 out: (S12 - S32 - S14 + S34) / 2, each element named in its failures.
  const Pairing pairing = SingleEndedPairing({2, 4, 1, 3});
  SParamTable table;
  Set(table, 1, 2, 1, 0);
  Set(table, 2, 1, 5, 0);  // the default pairs' element counts for nothing here
  EXPECT_EQ(Printed(ComputeSdd21Db(table, DataFormat::kRealImaginary, pairing)),
            "-6.02059991327962");
  Set(table, 1, 2, 1.5e308, 0);
  Set(table, 3, 2, -1.5e308, 0);
  const auto failure =
      FailureOf([&] { ComputeSdd21Db(table, DataFormat::kRealImaginary, pairing); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->detail, "the sum of S12, S32, S14 and S34 is beyond the double range");
}

TEST(ComputeSdd21Db, ReadsTheOneElementOfMixedModeData) {
  const Pairing pairing = MixedModePairing(3, 1, kDefaultPorts);
  struct Case {
    const char* format;
    double a, b;
    const char* result;
  };
  const Case cases[] = {
      {"MA", 0.5, 77, "-6.02059991327962"},
      {"MA", -0.5, 77, "-6.02059991327962"},
      {"RI", 0.3, -0.4, "-6.02059991327962"},
      {"DB", -7.25, 33, "-7.25"},  // the file's own value, with no round trip through 10^(a/20)
      {"DB", -6.0205999132796239, 0, "-6.02059991327962"},
  };
  for (const Case& c : cases) {
    SParamTable table;
    Set(table, 3, 1, c.a, c.b);
    Set(table, 2, 1, 1, 0);  // the single-ended elements count for nothing
    EXPECT_EQ(Printed(ComputeSdd21Db(table, ParseDataFormat(c.format), pairing)), c.result)
        << c.format << " " << c.a;
  }
  // Zero magnitude, and an overflow anywhere in the matrix, fail as in single-ended data.
  SParamTable table;
  const auto zero = FailureOf([&] { ComputeSdd21Db(table, DataFormat::kRealImaginary, pairing); });
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->code, FailureCode::kInvalidArgument);
  EXPECT_EQ(zero->detail,
            "the SDD21 magnitude is zero; S31, which the file declares as its SDD21, is zero");
  Set(table, 3, 1, 1, 0);
  Set(table, 1, 4, 1, 1e308);
  const auto angle =
      FailureOf([&] { ComputeSdd21Db(table, DataFormat::kMagnitudeAngle, pairing); });
  ASSERT_TRUE(angle);
  EXPECT_EQ(angle->detail, "the angle of S14 is beyond the double range");
}

TEST(ComputeSdd21Db, FailsOnZeroMagnitude) {
  SParamTable table;
  Set(table, 2, 1, 0.5, 0.25);
  Set(table, 2, 3, 0.5, 0.25);
  // No element can be converted without a known format.
  for (const DataFormat format : {DataFormat::kRealImaginary, DataFormat::kUnknown}) {
    const auto failure = FailureOf([&] { ComputeSdd21Db(table, format); });
    ASSERT_TRUE(failure) << int(format);
    EXPECT_EQ(failure->code, FailureCode::kInvalidArgument);
    EXPECT_EQ(failure->detail, "the SDD21 magnitude is zero");
  }
}

TEST(ComputeSdd21Db, NearlyCancellingTermsGiveAVeryLowValue) {
  SParamTable table;
  // ((0.7 - 0.1) - 0.7) + 0.1 is 2.8e-17 in doubles, not 0.
  Set(table, 2, 1, 0.7, 0);
  Set(table, 2, 3, 0.7, 0);
  Set(table, 4, 1, 0.1, 0);
  Set(table, 4, 3, 0.1, 0);
  EXPECT_LT(ComputeSdd21Db(table, DataFormat::kRealImaginary), -300);
}

TEST(ComputeSdd21Db, FailsOnOverflowAnywhereInTheMatrix) {
  struct Cell {
    int row, column;
    double a, b;
  };
  struct Case {
    const char* format;
    Cell first, second;
    const char* detail;
  };
  const Case cases[] = {
      {"MA", {2, 1, 1, 0}, {1, 1, 1, 1e308}, "the angle of S11 is beyond the double range"},
      {"DB", {2, 1, 6, 0}, {3, 3, 6200, 0}, "the magnitude of S33 is beyond the double range"},
      {"RI",
       {2, 1, 1.5e308, 0},
       {4, 1, -1.5e308, 0},
       "the sum of S21, S41, S23 and S43 is beyond the double range"},
      {"RI",
       {2, 1, 1e300, 0},
       {1, 1, 0, 0},
       "the square of the differential element is beyond the double range"},
  };
  for (const Case& c : cases) {
    SParamTable table;
    for (const Cell& cell : {c.first, c.second}) Set(table, cell.row, cell.column, cell.a, cell.b);
    const auto failure = FailureOf([&] { ComputeSdd21Db(table, ParseDataFormat(c.format)); });
    ASSERT_TRUE(failure) << c.detail;
    EXPECT_EQ(failure->code, FailureCode::kOverflow);
    EXPECT_EQ(failure->detail, c.detail);
  }
  // 10^(a/20) overflows only past a/20 = 308.25, and an unused cell just below that is harmless.
  SParamTable table;
  Set(table, 2, 1, 6, 0);
  Set(table, 1, 1, 6165, 0);
  EXPECT_EQ(Printed(ComputeSdd21Db(table, DataFormat::kDecibelAngle)), "-6.06184871184563");
}

// Used and unused elements fail in one order, row by row, the power before the angle.
TEST(ComputeSdd21Db, ReportsTheFirstOverflowInRowOrder) {
  struct Cell {
    int row, column;
    double a, b;
  };
  struct Case {
    const char* format;
    std::vector<Cell> cells;
    const char* detail;
  };
  const Case cases[] = {
      {"DB", {{2, 1, 7000, 0}, {1, 1, 0, 1e308}}, "the angle of S11 is beyond the double range"},
      {"DB", {{2, 1, 7000, 0}, {3, 3, 6200, 0}}, "the magnitude of S21 is beyond the double range"},
      {"DB", {{2, 1, 7000, 0}, {1, 2, 6165, 0}}, "the magnitude of S21 is beyond the double range"},
      {"DB", {{1, 4, 6200, 1e308}}, "the magnitude of S14 is beyond the double range"},
      {"DB", {{2, 1, 0, 1e308}, {2, 2, 6200, 0}}, "the angle of S21 is beyond the double range"},
      {"MA", {{2, 3, 1, 1e308}, {3, 1, 1, -1e308}}, "the angle of S23 is beyond the double range"},
      {"MA", {{4, 3, 1, 0}, {4, 2, 1, -1e308}}, "the angle of S42 is beyond the double range"},
  };
  for (const Case& c : cases) {
    SParamTable table;
    for (const Cell& cell : c.cells) Set(table, cell.row, cell.column, cell.a, cell.b);
    const auto failure = FailureOf([&] { ComputeSdd21Db(table, ParseDataFormat(c.format)); });
    ASSERT_TRUE(failure) << c.detail;
    EXPECT_EQ(failure->code, FailureCode::kOverflow);
    EXPECT_EQ(failure->detail, c.detail);
  }
}

}  // namespace
}  // namespace tarnwick
