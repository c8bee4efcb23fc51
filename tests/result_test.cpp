#include "run/result.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "run/run.h"

namespace tarnwick {
namespace {

TEST(DeriveResultName, ReplacesTheExtensionInTheFileNameOnly) {
  struct Case {
    const char* input;
    const char* result;
  };
  const Case cases[] = {
      {"board.s4p", "board.csv"},
      {"data/board.s4p", "data/board.csv"},
      {"/tmp/x.s4p/board.s4p", "/tmp/x.s4p/board.csv"},  // the folder part keeps ".s4p"
      {"a.s4p.s4p", "a.csv.csv"},
      {"a.s4p.bak", "a.csv.bak"},
      {"a.s4.s4p", "a.s4.csv"},
      {"BOARD.S4P", "BOARD.csv"},
      {"dir.s4p/BOARD.S4p", "dir.s4p/BOARD.csv"},
      {"board.txt", "board.txt.csv"},
      {"board", "board.csv"},
      {".s4p", ".csv"},
      {"my board.s4p", "my board.csv"},
      {"data/", "data/.csv"},
  };
  for (const Case& c : cases) EXPECT_EQ(DeriveResultName(c.input), c.result) << c.input;
}

TEST(WriteRow, WritesNumbersAsPrintfG15) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {1.5e9, "1500000000"},
      {2.5e6, "2500000"},
      {0, "0"},
      {-0.0, "-0"},
      {0.5, "0.5"},
      {-98.8327495920797, "-98.8327495920797"},
      {-6.020599913279624, "-6.02059991327962"},
      {123456789012345.6, "123456789012346"},
      {999999999999999.0, "999999999999999"},
      {1e15, "1e+15"},
      {2.5e20, "2.5e+20"},
      {0.0001, "0.0001"},
      {0.000015, "1.5e-05"},
      {-1e-300, "-1e-300"},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247e-324"},
  };
  for (const Case& c : cases) {
    std::string out;
    AppendNumber(out, c.value);
    EXPECT_EQ(out, c.text);
  }
  std::string out;
  WriteHeader(out);
  WriteRow(out, 1.5e9, -3.25);
  EXPECT_EQ(out, "\"f(hz)\",\"SDD21(db)\"\r\n1500000000,-3.25\r\n");
}

TEST(CleanArgumentText, TrimsSpacesAndOnePairOfQuotes) {
  struct Case {
    const char* raw;
    const char* name;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"board.s4p", "board.s4p"},
      {"  my board.s4p  ", "my board.s4p"},
      {"\"C:\\My Files\\board.s4p\"", "C:\\My Files\\board.s4p"},
      {" \"a b.s4p\" ", "a b.s4p"},
      {"\"\"", ""},
      {"\"", "\""},
      {"\"\"x\"\"", "\"x\""},
      {"\ta.s4p", "\ta.s4p"},
  };
  for (const Case& c : cases) EXPECT_EQ(CleanArgumentText(c.raw), c.name) << c.raw;
}

}  // namespace
}  // namespace tarnwick
