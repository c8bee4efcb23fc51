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

// The terms of `pairing`, each as its level and phase, or as its failure's detail.
std::vector<TermValue> TermsOf(const SParamTable& table, DataFormat format,
                               const Pairing& pairing) {
  ElementValues values(table);
  ConvertElements(table, format, pairing, values);
  std::vector<TermValue> terms;
  for (const TermColumn& column : pairing.columns) {
    terms.push_back(ComputeTerm(table, values, format, pairing, column));
  }
  return terms;
}

TableRequest AllTerms(std::vector<Ports> pairings, bool phase = true) {
  TableRequest request{std::move(pairings), {}, phase};
  for (int index = 0; index < kTermCount; ++index) request.terms.push_back(TermAt(index));
  return request;
}

// A fixed RI matrix, and each term of two pairings as an independent computation gives it
// (the generalised mixed-mode transformation with 2R and R/2 as the modes' references).
TEST(ComputeTerm, GivesEveryTermAsTheMixedModeTransformationDoes) {
  const double values[4][4][2] = {
      {{-0.89, 0.74}, {0.67, -0.69}, {-0.46, -0.2}, {0.27, 0.77}},
      {{-0.03, -0.74}, {0.52, -0.34}, {0.69, 0.31}, {0.72, 0.23}},
      {{0.04, -0.38}, {0.84, 0.4}, {0.74, -0.89}, {0.32, 0.64}},
      {{0.47, 0.15}, {-0.58, -0.87}, {0.66, 0.28}, {0.9, -0.18}},
  };
  SParamTable table;
  for (int r = 1; r <= 4; ++r) {
    for (int c = 1; c <= 4; ++c) Set(table, r, c, values[r - 1][c - 1][0], values[r - 1][c - 1][1]);
  }
  struct Expected {
    const char* term;
    double db, degrees;
  };
  const Expected expected[2][16] = {
      {
          {"SDD11", -11.907770783106, 57.8750015596},
          {"SDD12", -4.251588049366, -95.6175805901},
          {"SDD21", -5.500204843265, -119.9456834404},
          {"SDD22", -3.838396871524, 5.3558250429},
          {"SDC11", 2.907578329816, 139.6432725831},
          {"SDC12", -6.152882570617, -102.9074086713},
          {"SDC21", -6.195626221302, -118.6571174566},
          {"SDC22", -3.640138881992, 45.6160599084},
          {"SCD11", -0.732203915888, 127.9296551798},
          {"SCD12", -0.296066279204, -61.5787907755},
          {"SCD21", -2.556092138183, -127.6389223284},
          {"SCD22", 0.423785981399, -143.1301023542},
          {"SCC11", -6.686739494249, -127.9834982553},
          {"SCC12", 1.510939227851, 28.0724869359},
          {"SCC21", -0.963539293682, 0},
          {"SCC22", -0.246601153945, -36.6341138760},
      },
      {
          {"SDD11", 0.383220533816, 118.8948579159},
          {"SDD12", -3.999805503206, -123.6900675260},
          {"SDD21", 2.215772307067, -135.7848246030},
          {"SDD22", 0.409680534812, -71.6514700852},
          {"SDC11", -3.513960718647, -57.8580901730},
          {"SDC12", -1.936673711946, -1.0741699984},
          {"SDC21", -4.180219127011, -143.2228138906},
          {"SDC22", -10.309337142437, 34.9920201986},
          {"SCD11", 1.393280011513, -26.0193935837},
          {"SCD12", -4.654345355670, 49.5049068636},
          {"SCD21", -15.225169839251, -136.1691393279},
          {"SCD22", -5.311728473094, 99.5491339287},
          {"SCC11", -5.475235386730, -75.3112132267},
          {"SCC12", -1.674112610860, 42.2970559622},
          {"SCC21", -5.674716376143, -42.2736890061},
          {"SCC22", 2.359637856078, -3.2767157253},
      },
  };
  const std::vector<Ports> pairings = {kDefaultPorts, {2, 1, 4, 3}};
  const Pairing pairing = SingleEndedPairing(AllTerms(pairings));
  const std::vector<TermValue> terms = TermsOf(table, DataFormat::kRealImaginary, pairing);
  ASSERT_EQ(terms.size(), 32u);
  for (std::size_t k = 0; k < terms.size(); ++k) {
    const Expected& e = expected[k / 16][k % 16];
    EXPECT_EQ(TermName(pairing.columns[k].term), e.term);
    EXPECT_NEAR(terms[k].db, e.db, 1e-9) << e.term << " of pairing " << k / 16;
    EXPECT_NEAR(terms[k].degrees, e.degrees, 1e-8) << e.term << " of pairing " << k / 16;
  }
  // SDD21 is the value and the sum that ComputeSdd21Db has always given, to the last bit.
  EXPECT_EQ(terms[2].db, ComputeSdd21Db(table, DataFormat::kRealImaginary));
  EXPECT_EQ(terms[18].db,
            ComputeSdd21Db(table, DataFormat::kRealImaginary, SingleEndedPairing(pairings[1])));
}

TEST(ComputeTerm, GivesAPhaseInTheHalfOpenTurn) {
  struct Case {
    double re, im, degrees;
  };
  // SDD21 alone read: S21 gives half of itself, and so the phase of S21.
  const Case cases[] = {
      {-1, 0, 180}, {-1, -0.0, 180}, {0, -1, -90}, {1, -0.0, 0}, {1, 1, 45}, {-1, -1e-300, 180},
  };
  for (const Case& c : cases) {
    SParamTable table;
    Set(table, 2, 1, c.re, c.im);
    const TermValue value =
        TermsOf(table, DataFormat::kRealImaginary,
                SingleEndedPairing(TableRequest{{kDefaultPorts}, {kSdd21}, true}))
            .front();
    EXPECT_EQ(Printed(value.degrees), Printed(c.degrees)) << c.re << " " << c.im;
  }
}

TEST(ComputeTerm, LeavesAZeroTermOtherThanSdd21WithoutAValue) {
  // A symmetric through: SDD21 is S21, the mode conversions are exactly zero.
  SParamTable table;
  Set(table, 2, 1, 0.5, 0.1);
  Set(table, 4, 3, 0.5, 0.1);
  const Pairing pairing =
      SingleEndedPairing(TableRequest{{kDefaultPorts}, {kSdd21, TermAt(6), TermAt(10)}, true});
  const std::vector<TermValue> terms = TermsOf(table, DataFormat::kRealImaginary, pairing);
  EXPECT_EQ(Printed(terms[0].db), "-5.85026652029182");
  for (const std::size_t k : {1u, 2u}) {
    EXPECT_NE(terms[k].db, terms[k].db) << TermName(pairing.columns[k].term);
    EXPECT_NE(terms[k].degrees, terms[k].degrees) << TermName(pairing.columns[k].term);
  }
  // SDD21 of a later pairing is a term like the others: here the crosstalk between the two
  // lanes of 1,3,2,4, which are ideal.
  const Pairing crosstalk =
      SingleEndedPairing(TableRequest{{kDefaultPorts, {1, 2, 3, 4}}, {kSdd21}});
  const std::vector<TermValue> lanes = TermsOf(table, DataFormat::kRealImaginary, crosstalk);
  EXPECT_EQ(Printed(lanes[0].db), "-5.85026652029182");
  EXPECT_NE(lanes[1].db, lanes[1].db);
  // The first pairing's SDD21, the insertion loss, stays a failure.
  SParamTable isolated;
  Set(isolated, 3, 1, 0.5, 0.1);
  const auto failure = FailureOf([&] { TermsOf(isolated, DataFormat::kRealImaginary, pairing); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->code, FailureCode::kInvalidArgument);
  EXPECT_EQ(failure->detail,
            "the SDD21 magnitude is zero; S21, S41, S23 and S43 are all zero: the through paths "
            "may be S31 and S42 (ports 1-2 in, 3-4 out), which this pairing reads as isolation");
}

TEST(ComputeTerm, GivesATinyTermItsLevel) {
  // SCC21 alone, of S21 and S43 (the others zero): half their sum, whose squares underflow
  // below about 1e-154, and a mixed-mode file's own element of the same value.
  struct Case {
    double s21, s43;
    const char* db;
    const char* degrees;
  };
  const Case cases[] = {
      {1e-150, 0, "-3006.02059991328", "0"},
      {1e-170, 0, "-3406.02059991328", "0"},
      {-1e-170, 0, "-3406.02059991328", "180"},
      {1e-160, 1e-160, "-3200", "0"},
      {0x1p-1074, 0x1p-1074, "-6466.12430686232", "0"},
  };
  for (const Case& c : cases) {
    SParamTable table;
    Set(table, 2, 1, c.s21, 0);
    Set(table, 4, 3, c.s43, 0);
    const TableRequest request{{kDefaultPorts}, {TermAt(14)}, true};
    const TermValue value =
        TermsOf(table, DataFormat::kRealImaginary, SingleEndedPairing(request)).front();
    EXPECT_EQ(Printed(value.db), c.db) << c.s21;
    EXPECT_EQ(Printed(value.degrees), c.degrees) << c.s21;
    SParamTable own;
    Set(own, 3, 1, (c.s21 + c.s43) / 2, 0);
    const Pairing file = MixedModePairing(SingleEndedPairing(request), {ElementOf(3, 1)}, {false});
    EXPECT_EQ(Printed(TermsOf(own, DataFormat::kRealImaginary, file).front().db), c.db) << c.s21;
  }
}

TEST(ComputeTerm, NamesTheTermWhoseSquareOverflows) {
  // S21 = 1e300 alone: SCC21 is half of it, whose square is beyond the double range.
  SParamTable table;
  Set(table, 2, 1, 1e300, 0);
  SParamTable own;
  Set(own, 3, 1, 1e300, 0);
  struct Case {
    TableRequest request;
    bool mixedMode;
    const char* detail;
  };
  const Case cases[] = {
      {{{kDefaultPorts}, {TermAt(14)}}, false, "the square of SCC21 is beyond the double range"},
      {{{kDefaultPorts}, {TermAt(14)}}, true, "the square of SCC21 is beyond the double range"},
      {{{kDefaultPorts, {1, 2, 3, 4}}, {TermAt(14)}},
       false,
       "the square of SCC21 1-3>2-4 is beyond the double range"},
  };
  for (const Case& c : cases) {
    const Pairing single = SingleEndedPairing(c.request);
    const Pairing pairing =
        c.mixedMode ? MixedModePairing(single, {ElementOf(3, 1)}, {false}) : single;
    const auto failure =
        FailureOf([&] { TermsOf(c.mixedMode ? own : table, DataFormat::kRealImaginary, pairing); });
    ASSERT_TRUE(failure) << c.detail;
    EXPECT_EQ(failure->code, FailureCode::kOverflow);
    EXPECT_EQ(failure->detail, c.detail);
  }
  // The first pairing's SDD21 keeps its words.
  const auto sdd21 = FailureOf([&] {
    TermsOf(table, DataFormat::kRealImaginary,
            SingleEndedPairing(TableRequest{{kDefaultPorts}, {kSdd21, TermAt(14)}}));
  });
  ASSERT_TRUE(sdd21);
  EXPECT_EQ(sdd21->detail, "the square of the differential element is beyond the double range");
}

// A mixed-mode file's own element: the level and the angle as the file holds them, the angle
// moved into (-180, 180], and turned by half a turn where the pair is of the other polarity.
TEST(ComputeTerm, GivesAMixedModeFilesOwnAngle) {
  struct Case {
    const char* format;
    double a, b;
    bool negative;
    const char* db;
    const char* degrees;
  };
  const Case cases[] = {
      {"MA", 0.5, 77.1234567890123, false, "-6.02059991327962", "77.1234567890123"},
      {"MA", 0.5, 180, false, "-6.02059991327962", "180"},
      {"MA", 0.5, -180, false, "-6.02059991327962", "180"},
      {"MA", 0.5, 190.25, false, "-6.02059991327962", "-169.75"},
      {"MA", 0.5, -540, false, "-6.02059991327962", "180"},
      {"MA", 0.5, -0.0, false, "-6.02059991327962", "0"},
      {"MA", 0.5, 30, true, "-6.02059991327962", "-150"},
      {"MA", -0.5, 30, false, "-6.02059991327962", "-150"},
      {"MA", 0.5, -30, true, "-6.02059991327962", "150"},
      {"MA", 0.5, 1e-20, true, "-6.02059991327962", "180"},
      {"DB", -7.25, 33, false, "-7.25", "33"},
      {"DB", -7.25, 0, true, "-7.25", "180"},
      {"RI", 0.3, -0.4, false, "-6.02059991327962", "-53.130102354156"},
      {"RI", -1, 0, false, "0", "180"},
      {"RI", 1, 0, true, "0", "180"},
  };
  for (const Case& c : cases) {
    for (const Term term : {kSdd21, TermAt(0)}) {
      SParamTable table;
      Set(table, 3, 1, c.a, c.b);
      const Pairing pairing =
          MixedModePairing(SingleEndedPairing(TableRequest{{kDefaultPorts}, {term}, true}),
                           {ElementOf(3, 1)}, {c.negative});
      const TermValue value = TermsOf(table, ParseDataFormat(c.format), pairing).front();
      EXPECT_EQ(Printed(value.db), c.db) << c.format << " " << c.a << " " << c.b;
      EXPECT_EQ(Printed(value.degrees), c.degrees) << c.format << " " << c.a << " " << c.b;
    }
  }
}

}  // namespace
}  // namespace tarnwick
