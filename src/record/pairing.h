// Which elements of a record make SDD21 and the other terms a table shows: the pairs of
// single-ended ports the user names, or the elements a mixed-mode file declares as those terms.
// Made once per run from the ports and terms asked and once per file from what the file
// declares; every reader and writer of those elements takes it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record/terms.h"

namespace tarnwick {

// The pairs a user names: the input pair A (+) and B (-), the output pair C (+) and D (-),
// each a single-ended port 1 to 4, the four all different.
struct Ports {
  int a = 1;
  int b = 3;
  int c = 2;
  int d = 4;
  friend bool operator==(const Ports&, const Ports&) = default;
};

// The pairs used unless the user names others: ports 1 and 3 in, 2 and 4 out.
inline constexpr Ports kDefaultPorts{};

// The other common pairing of the same four ports: A and C in, B and D out, whose through paths
// are S_BA and S_DC.
constexpr Ports OtherWay(Ports ports) { return {ports.a, ports.c, ports.b, ports.d}; }

// An element of the matrix, row and column 1 to 4.
struct Element {
  std::int8_t row = 0;
  std::int8_t column = 0;
  friend bool operator==(const Element&, const Element&) = default;
};

constexpr Element ElementOf(int row, int column) {
  return {static_cast<std::int8_t>(row), static_cast<std::int8_t>(column)};
}

// One term of one pairing: a level column in the table, and its phase column where asked; and
// the elements it is made of.
struct TermColumn {
  Term term;
  Ports ports;
  // Single-ended: the elements S_{i+ j+}, S_{i- j+}, S_{i+ j-} and S_{i- j-}, where i+ and i- are
  // the ports of the row's pair and j+ and j- those of the column's, each added or, where
  // `negative`, taken away, left to right, and the sum halved: the order that SDD21 has always
  // been summed in, (S_CA - S_DA - S_CB + S_DB) / 2. Mixed-mode: elements[0] alone, its sign
  // turned where negative[0] (the file's pair is of the other polarity).
  Element elements[4] = {};
  bool negative[4] = {};
  friend bool operator==(const TermColumn&, const TermColumn&) = default;
};

// What the user asks a table to show: the terms of each pairing in turn, each term's level in
// decibels followed by its phase where `phase`.
struct TableRequest {
  // Not from initializer lists: mingw-w64's GCC 12 takes their copies for uninitialized.
  std::vector<Ports> pairings = std::vector<Ports>(1, Ports{});
  std::vector<Term> terms = std::vector<Term>(1, kSdd21);
  bool phase = false;
  friend bool operator==(const TableRequest&, const TableRequest&) = default;
};

// What SDD21 and the other terms read of a record, and how.
struct Pairing {
  // The first pairs asked for, whose SDD21 the note and the failures follow; kept even where a
  // mixed-mode file's elements are read.
  Ports ports;
  // SDD21 of `ports` for the table of SDD21 alone. Single-ended: (S_CA - S_DA - S_CB + S_DB) / 2,
  // terms in this order and summed left to right. Mixed-mode: the magnitude of terms[0] alone,
  // the file's own SDD21.
  bool mixedMode = false;
  Element terms[4] = {};
  // The through paths of these pairs (S_CA, S_DB) and of the other way's (S_BA, S_DC), which
  // the note on the port numbering compares; none for mixed-mode data.
  Element through[2] = {};
  Element crossed[2] = {};
  // For each row 1-4 of a full matrix, bit c - 1 set when a term asked reads the element in
  // column c: those values are converted, every other value only checked.
  std::uint8_t convertedColumns[5] = {};
  // The table's columns in order, and how they are named: the table of SDD21 alone in decibels,
  // whose values come from `terms`, or one with a pairing's ports in every name.
  std::vector<TermColumn> columns;
  bool phase = false;
  bool sdd21Alone = true;
  bool severalPairings = false;
  friend bool operator==(const Pairing&, const Pairing&) = default;
};

// Whether SDD21 reads element (row, column) under `pairing`. Never fails.
constexpr bool ReadsElement(const Pairing& pairing, int row, int column) {
  return row >= 1 && row <= 4 && column >= 1 && column <= 4 &&
         ((pairing.convertedColumns[row] >> (column - 1)) & 1) != 0;
}

// Marks the element `element` as one that a term reads. Never fails.
constexpr void MarkConverted(Pairing& pairing, Element element) {
  pairing.convertedColumns[element.row] = static_cast<std::uint8_t>(
      pairing.convertedColumns[element.row] | (1u << (element.column - 1)));
}

// The single-ended column of `term` under `ports`. Never fails.
inline TermColumn SingleEndedColumn(Term term, Ports ports) {
  const int rowPlus = term.rowPair == 1 ? ports.a : ports.c;
  const int rowMinus = term.rowPair == 1 ? ports.b : ports.d;
  const int columnPlus = term.columnPair == 1 ? ports.a : ports.c;
  const int columnMinus = term.columnPair == 1 ? ports.b : ports.d;
  // The minus port of a differential mode counts with the sign -1, of a common mode with +1.
  const bool rowMinusNegative = !term.rowCommon;
  const bool columnMinusNegative = !term.columnCommon;
  TermColumn column;
  column.term = term;
  column.ports = ports;
  column.elements[0] = ElementOf(rowPlus, columnPlus);
  column.elements[1] = ElementOf(rowMinus, columnPlus);
  column.elements[2] = ElementOf(rowPlus, columnMinus);
  column.elements[3] = ElementOf(rowMinus, columnMinus);
  column.negative[1] = rowMinusNegative;
  column.negative[2] = columnMinusNegative;
  column.negative[3] = rowMinusNegative != columnMinusNegative;
  return column;
}

// The pairing of single-ended data that `request` asks for: its first pairs are the ones SDD21's
// fast path, the note and the failures follow. The pairs must each be 1 to 4 and all different,
// and the lists not empty. Never fails.
inline Pairing SingleEndedPairing(const TableRequest& request) {
  Pairing pairing;
  const Ports ports = request.pairings.front();
  pairing.ports = ports;
  pairing.terms[0] = ElementOf(ports.c, ports.a);
  pairing.terms[1] = ElementOf(ports.d, ports.a);
  pairing.terms[2] = ElementOf(ports.c, ports.b);
  pairing.terms[3] = ElementOf(ports.d, ports.b);
  pairing.through[0] = ElementOf(ports.c, ports.a);
  pairing.through[1] = ElementOf(ports.d, ports.b);
  pairing.crossed[0] = ElementOf(ports.b, ports.a);
  pairing.crossed[1] = ElementOf(ports.d, ports.c);
  for (const Ports pairs : request.pairings) {
    for (const Term term : request.terms) {
      pairing.columns.push_back(SingleEndedColumn(term, pairs));
      for (const Element element : pairing.columns.back().elements) MarkConverted(pairing, element);
    }
  }
  pairing.phase = request.phase;
  pairing.severalPairings = request.pairings.size() > 1;
  pairing.sdd21Alone = !request.phase && !pairing.severalPairings && request.terms.size() == 1 &&
                       request.terms.front() == kSdd21;
  return pairing;
}

// The pairing of single-ended data with `ports`, SDD21 alone. Never fails.
inline Pairing SingleEndedPairing(Ports ports) { return SingleEndedPairing(TableRequest{{ports}}); }

// The pairing of mixed-mode data: `asked` with its columns read from the elements a file
// declares, `elements[k]` and `negative[k]` for column k, and SDD21's fast path from `sdd21`
// where the columns are SDD21 alone. Never fails.
inline Pairing MixedModePairing(const Pairing& asked, const std::vector<Element>& elements,
                                const std::vector<bool>& negative) {
  Pairing pairing = asked;
  pairing.mixedMode = true;
  for (std::uint8_t& converted : pairing.convertedColumns) converted = 0;
  for (std::size_t k = 0; k < pairing.columns.size(); ++k) {
    TermColumn& column = pairing.columns[k];
    column.elements[0] = elements[k];
    column.negative[0] = negative[k];
    for (int i = 1; i < 4; ++i) {
      column.elements[i] = {};
      column.negative[i] = false;
    }
    MarkConverted(pairing, elements[k]);
  }
  pairing.terms[0] = pairing.sdd21Alone ? elements.front() : Element{};
  for (int i = 1; i < 4; ++i) pairing.terms[i] = {};
  pairing.through[0] = pairing.through[1] = pairing.crossed[0] = pairing.crossed[1] = {};
  return pairing;
}

// The pairing of mixed-mode data whose SDD21 is element (row, column), with the pairs asked for
// kept as `ports`, SDD21 alone. Never fails.
inline Pairing MixedModePairing(int row, int column, Ports ports) {
  return MixedModePairing(SingleEndedPairing(ports), {ElementOf(row, column)}, {false});
}

inline const Pairing kDefaultPairing = SingleEndedPairing(kDefaultPorts);

// A port, 1 to 4, as messages write it: "3". Never fails.
inline std::string PortName(int port) { return std::string(1, static_cast<char>('0' + port)); }

// An element as messages write it: "S31". Never fails.
inline std::string ElementName(Element element) {
  return "S" + PortName(element.row) + PortName(element.column);
}

// The switch that asks for `ports`, as the user types it: "--ports 1,2,3,4". Never fails.
inline std::string PortsSwitch(Ports ports) {
  return "--ports " + PortName(ports.a) + ',' + PortName(ports.b) + ',' + PortName(ports.c) + ',' +
         PortName(ports.d);
}

// SDD21 as messages name what the run reads for it: "(S21 - S41 - S23 + S43) / 2" of the first
// pairs of single-ended data, or "SDD21, S31 of the file," where a mixed-mode file's element is
// read, or "the file's mixed-mode terms" where the table holds no SDD21 alone. Never fails.
inline std::string Sdd21Words(const Pairing& pairing) {
  if (pairing.mixedMode) {
    if (pairing.terms[0].row == 0) return "the file's mixed-mode terms";
    return "SDD21, " + ElementName(pairing.terms[0]) + " of the file,";
  }
  const Ports p = pairing.ports;
  return "(" + ElementName(ElementOf(p.c, p.a)) + " - " + ElementName(ElementOf(p.d, p.a)) + " - " +
         ElementName(ElementOf(p.c, p.b)) + " + " + ElementName(ElementOf(p.d, p.b)) + ") / 2";
}

}  // namespace tarnwick
