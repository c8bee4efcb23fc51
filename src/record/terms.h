// The sixteen mixed-mode terms a table can show, their names, and what a table asks for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/fields.h"

namespace tarnwick {

// A mixed-mode term S_mn,ij: the mode of its row m (the response) and of its column n (the
// stimulus), differential or common, and their pairs i and j: 1, the input pair (A, B), or 2,
// the output pair (C, D).
struct Term {
  bool rowCommon = false;
  bool columnCommon = false;
  std::int8_t rowPair = 2;
  std::int8_t columnPair = 1;
  friend bool operator==(const Term&, const Term&) = default;
};

inline constexpr Term kSdd21{};

// What --params LIST and --phase ask for, as the help and the usage explain them.
inline constexpr std::string_view kParamsMeaning =
    "the mixed-mode terms of each pairing, such as SDD21,SDD11,SCD21; SDD21 unless given";
inline constexpr std::string_view kPhaseMeaning = "each term's phase in degrees after its level";
inline constexpr int kTermCount = 16;

// Term `index` (0-15) in the order SDD11, SDD12, SDD21, SDD22, SDC11 ... SDC22, SCD11 ...
// SCD22, SCC11 ... SCC22. Never fails for an index in range.
constexpr Term TermAt(int index) {
  return {(index & 8) != 0, (index & 4) != 0, static_cast<std::int8_t>((index & 2) / 2 + 1),
          static_cast<std::int8_t>((index & 1) + 1)};
}

// The term's name in capitals: "SDD21". Never fails.
inline std::string TermName(Term term) {
  return {'S', term.rowCommon ? 'C' : 'D', term.columnCommon ? 'C' : 'D',
          static_cast<char>('0' + term.rowPair), static_cast<char>('0' + term.columnPair)};
}

// The term's name as analysers write it in their Measurements block: "Sdd21". Never fails.
inline std::string AnalyserTermName(Term term) {
  std::string name = TermName(term);
  name[1] = LowerCase(name[1]);
  name[2] = LowerCase(name[2]);
  return name;
}

// Reads a term's name in any case into `term`; false for any other text. Never fails.
inline bool ReadTermName(std::string_view text, Term& term) {
  for (int index = 0; index < kTermCount; ++index) {
    std::string name = TermName(TermAt(index));
    for (char& c : name) c = LowerCase(c);
    if (EqualsLowerCase(text, name)) {
      term = TermAt(index);
      return true;
    }
  }
  return false;
}

}  // namespace tarnwick
