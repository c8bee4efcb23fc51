/*
 * Tests that names shortened for a list still fit their width and differ from one another. Small
 * builders make families of long names sharing a beginning, an end or both, and the first test
 * passes each name to ShortenApart with its whole family, since what must be kept depends on the
 * others. The later tests pin exact results, so a change in how the room is divided shows there
 * even when entries still fit and differ.
 */
#include "platform/names_apart.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace tarnwick {
namespace {

// PREFIX + each of `middles` + SUFFIX.
std::vector<std::string> Set(const std::string& prefix, const std::vector<std::string>& middles,
                             const std::string& suffix) {
  std::vector<std::string> names;
  for (const std::string& middle : middles) names.push_back(prefix + middle + suffix);
  return names;
}

// Counts from 1 and pads with zeros, so Numbers(40, 3) runs from "001" to "040". The width must
// hold the digits of count: the subtraction below is unsigned and would wrap to a huge length,
// which std::string refuses with an exception.
std::vector<std::string> Numbers(int count, int width = 2) {
  std::vector<std::string> numbers;
  for (int i = 1; i <= count; ++i) {
    std::string number = std::to_string(i);
    numbers.push_back(std::string(static_cast<std::size_t>(width) - number.size(), '0') + number);
  }
  return numbers;
}

std::vector<std::string> Joined(std::vector<std::string> one,
                                const std::vector<std::string>& other) {
  one.insert(one.end(), other.begin(), other.end());
  return one;
}

// A font in which capitals and wide letters take two units, as W and M take more pixels.
std::size_t WideGlyphs(std::string_view text) {
  std::size_t width = 0;
  for (const char c : text) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so a two-byte letter is counted once,
    // at its first byte.
    if ((static_cast<unsigned char>(c) & 0xc0) == 0x80) continue;
    width += (c >= 'A' && c <= 'Z') || c == 'w' || c == 'm' ? 2 : 1;
  }
  return width;
}

const std::string kCycled = " after thermal cycling, lot 4711, rev B.s4p";
const std::string kLot = "Backplane_connector_measurement_lot4711_channel_";

TEST(ShortenApart, NoTwoEntriesOfASetReadAlikeAndEachFitsItsWidth) {
  struct Case {
    const char* what;
    std::vector<std::string> names;
    std::size_t width;
    bool wide = false;  // measured in WideGlyphs, not characters
  };
  const Case cases[] = {
      {"a shared start", Set(kLot, Numbers(40), ".s4p"), 30},
      {"a shared end", Set("", Numbers(20), " Backplane channel" + kCycled), 30},
      {"both", Set("Backplane channel ", {"07", "08", "09"}, kCycled), 40},
      {"both, narrow", Set("Backplane channel ", Numbers(40), kCycled), 16},
      {"two folders",
       Joined(Set("run A\\" + kLot, Numbers(20), ".s4p"),
              Set("run B\\" + kLot, Numbers(20), ".s4p")),
       30},
      {"unbroken, 110 characters",
       Set(kLot + "after_thermal_cycling_", Numbers(40, 3), "_Rev_B_final_export.s4p"), 52},
      {"with spaces, differing in two places",
       Joined(Set("ch 1 of the backplane, lot 4711, rev ", {"A", "B"}, ".s4p"),
              Set("ch 2 of the backplane, lot 4711, rev ", {"A", "B"}, ".s4p")),
       24},
      {"outside ASCII",
       Set("M\xC3\xBCller \xE2\x84\xA6 Messung ", Numbers(12), " nach dem L\xC3\xB6ten.s4p"), 26},
      {"one the start of another", {kLot + "7.s4p", kLot + "7.s4p.s4p", kLot + "77.s4p"}, 24},
      {"wide glyphs", Set("MW_DIFF_PAIR_WM_", Numbers(25), "_MEAS_AFTER_REFLOW.S4P"), 40, true},
      {"short names are kept whole", {"a.s4p", "b.s4p", kLot + "1.s4p"}, 30},
  };
  for (const Case& c : cases) {
    const TextWidth measure = c.wide ? TextWidth(WideGlyphs) : TextWidth(CharacterWidth);
    const std::vector<std::string_view> names(c.names.begin(), c.names.end());
    std::set<std::string> seen;
    for (const std::string& name : c.names) {
      const std::string entry = ShortenApart(name, names, c.width, measure);
      EXPECT_LE(measure(entry), c.width) << c.what << ": " << entry;
      EXPECT_TRUE(seen.insert(entry).second) << c.what << ": " << entry << " twice";
      // A name that already fits must come back untouched, even beside one that does not: "a.s4p"
      // stays whole next to a name of 53 characters.
      if (measure(name) <= c.width) {
        EXPECT_EQ(entry, name) << c.what;
      }
    }
  }
}

TEST(ShortenApart, KeepsWhereTheNamesDifferWithItsEndAndBeginning) {
  const std::vector<std::string> channels = Set("Backplane channel ", {"07", "08"}, kCycled);
  const std::vector<std::string_view> names(channels.begin(), channels.end());
  // Two characters of the beginning, 19 around the number and three of the end, with two runs of
  // three dots, fill the 30 exactly.
  EXPECT_EQ(ShortenApart(channels[0], names, 30), "Ba...channel 07 after th...s4p");
  EXPECT_EQ(ShortenApart(channels[1], names, 52),
            "Backplane channel 08 after thermal cyc..., rev B.s4p");
  // Alone, a name keeps its beginning and its end.
  EXPECT_EQ(ShortenApart(channels[0], {channels[0]}, 30), "Backplane ...t 4711, rev B.s4p");
  // Where too much differs, the part that differs is shortened in its middle.
  const std::vector<std::string> apart = {std::string(20, 'a') + std::string(40, 'b') + "x",
                                          std::string(20, 'a') + std::string(40, 'c') + "x"};
  // The shared letters give way to the outer dots; the ten units left hold "bb...bbbbb", from the
  // 40 letters that differ.
  EXPECT_EQ(ShortenApart(apart[0], {apart[0], apart[1]}, 16), "...bb...bbbbb...");
}

TEST(ShortenInTheMiddle, KeepsBothEndsWithinAMeasuredWidth) {
  EXPECT_EQ(ShortenInTheMiddle("abcdefghijklmnopqrstuvwxyz", 13), "abcd...uvwxyz");
  // Width 13 again, but A, B and w count double: 4 for "AB", 3 for the dots and 6 for "vwxyz".
  EXPECT_EQ(ShortenInTheMiddle("ABCDEFGHIJklmnopqrstuvwxyz", 13, WideGlyphs), "AB...vwxyz");
  // Two units cannot hold three dots, so the dots themselves are cut to the width.
  EXPECT_EQ(ShortenInTheMiddle("abcdef", 2), "..");
}

}  // namespace
}  // namespace tarnwick
