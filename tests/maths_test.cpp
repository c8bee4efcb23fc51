#include "mixedmode/maths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace tarnwick {
namespace {

// How many units in the last place of `expected` lie between it and `got`.
double UnitsApart(double got, double expected) {
  if (got == expected) return 0;
  const double unit = std::nextafter(std::fabs(expected), INFINITY) - std::fabs(expected);
  return std::fabs(got - expected) / unit;
}

// The C library rounds these correctly, or all but; two units in the last place is the bound the
// Windows program's results rely on.
constexpr double kMostUnits = 2;

// The functions are the same double arithmetic on every target, so this run on Linux holds the
// Windows program to glibc too; the Windows C library is itself several units off for large
// angles, and no measure there.
TEST(OwnMaths, AgreesWithTheCLibraryOverTheRangesOfTouchstoneData) {
#ifdef _WIN32
  GTEST_SKIP() << "the Windows C library is no measure of accuracy";
#endif
  std::mt19937_64 random(14);
  const auto uniform = [&](double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(random);
  };
  for (int i = 0; i < 200000; ++i) {
    // Decibel levels over 20, whole ranges and the usual ones.
    const double level = i % 2 == 0 ? uniform(-300, 300) : uniform(-8, 1);
    ASSERT_LE(UnitsApart(own::TenToThe(level), std::pow(10.0, level)), kMostUnits) << level;
    // Angles in radians as the conversion makes them: whole and quarter degrees, any phase.
    const double theta = i % 3 == 0   ? uniform(-4, 4)
                         : i % 3 == 1 ? (uniform(-1440, 1440) * 3.141592) / 180
                                      : uniform(-1e5, 1e5);
    const CosSine angle = own::CosSin(theta);
    ASSERT_LE(UnitsApart(angle.cos, std::cos(theta)), kMostUnits) << theta;
    ASSERT_LE(UnitsApart(angle.sin, std::sin(theta)), kMostUnits) << theta;
    // Magnitudes over many decades, and those near 1, whose logarithm is small.
    const double magnitude = i % 2 == 0 ? std::exp(uniform(-700, 700)) : 1 + uniform(-1e-3, 1e-3);
    ASSERT_LE(UnitsApart(own::NaturalLog(magnitude), std::log(magnitude)), kMostUnits) << magnitude;
  }
}

TEST(OwnMaths, ExactValuesAndTheCLibrarysOwnBeyondTheRange) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  // Values beyond the range are read at run time below, so that the compiler does not work the C
  // library's result out itself.
  EXPECT_EQ(own::TenToThe(0), 1);
  EXPECT_EQ(own::NaturalLog(1), 0);
  EXPECT_EQ(own::CosSin(0).cos, 1);
  EXPECT_EQ(own::CosSin(0).sin, 0);
  EXPECT_TRUE(std::signbit(own::CosSin(-0.0).sin));
  // Overflow and underflow are the C library's.
  for (const double constant :
       {300.5, 308.25, 308.26, 400.0, -300.5, -330.0, kInfinity, -kInfinity}) {
    const volatile double level = constant;
    EXPECT_EQ(own::TenToThe(level), std::pow(10.0, level)) << level;
  }
  EXPECT_TRUE(std::isnan(own::TenToThe(kNan)));
  for (const double constant : {0x1p21, -1e300, 1e22}) {
    const volatile double theta = constant;
    EXPECT_EQ(own::CosSin(theta).cos, std::cos(theta)) << theta;
    EXPECT_EQ(own::CosSin(theta).sin, std::sin(theta)) << theta;
  }
  EXPECT_TRUE(std::isnan(own::CosSin(kInfinity).cos));
  EXPECT_TRUE(std::isnan(own::CosSin(kNan).sin));
  EXPECT_EQ(own::NaturalLog(0), -kInfinity);
  EXPECT_TRUE(std::isnan(own::NaturalLog(-1)));
  EXPECT_EQ(own::NaturalLog(kInfinity), kInfinity);
  const volatile double subnormal = 5e-324;
  EXPECT_EQ(own::NaturalLog(subnormal), std::log(subnormal));
  EXPECT_LE(UnitsApart(own::NaturalLog(std::numeric_limits<double>::max()),
                       std::log(std::numeric_limits<double>::max())),
            kMostUnits);
}

}  // namespace
}  // namespace tarnwick
