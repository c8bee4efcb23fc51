// Which elements of a record make SDD21 and the other terms a table shows: the pairs of
// single-ended ports the user names, or the elements a mixed-mode file declares as those terms.
// Made once per run from the ports and terms asked and once per file from what the file
// declares; every reader and writer of those elements takes it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "record/record.h"
#include "record/terms.h"

namespace tarnwick {

// The most ports a file may have: its port count is written with two digits at most.
inline constexpr int kMaxPorts = 99;

// The pairs a user names: the input pair A (+) and B (-), the output pair C (+) and D (-),
// each a single-ended port 1 to kMaxPorts, the four all different.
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

// An element of the matrix, row and column 1 to kMaxPorts; in a record's table, 1 to the ports
// it holds.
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

// The most columns after the frequency that one table may have: the terms of every pairing,
// with their phases. Each column holds buffers on every worker, and a run keeps well under
// 16 MiB up to about four times as many.
inline constexpr std::size_t kMaxColumns = 8192;

// How many columns after the frequency `table` asks for. Never fails.
inline std::size_t ColumnCount(const TableRequest& table) {
  return table.pairings.size() * table.terms.size() * (table.phase ? 2 : 1);
}

// Each port 0 to kMaxPorts in its own place.
using PortMap = std::array<std::int8_t, kMaxPorts + 1>;
constexpr PortMap kEveryPortInPlace = [] {
  PortMap map{};
  for (int port = 0; port <= kMaxPorts; ++port) map[std::size_t(port)] = std::int8_t(port);
  return map;
}();

// What SDD21 and the other terms read of a record, and how. Its elements are the table's: rows
// and columns standing for the file's ports portOfSlot[], each in its own place until
// PlaceTablePorts gives them rows from 1; its ports are the file's.
struct Pairing {
  // The file's port that each row and column of the table holds, 0 where none; and the reverse,
  // the table's row and column of each port 1-99 of the file, 0 for a port it leaves out.
  PortMap portOfSlot = kEveryPortInPlace;
  PortMap slotOfPort = kEveryPortInPlace;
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
  // For each row of the table, bit c - 1 set when a term asked reads the element in column c:
  // those values are converted, every other value only checked. Bits of columns 1-64 in the
  // first word, of 65-99 in the second.
  std::uint64_t convertedColumns[kMaxPorts + 1][2] = {};
  // How many rows and columns of the table hold a port: 4, or in a larger file the ports read.
  int tablePorts = 4;
  // The table's columns in order, and how they are named: the table of SDD21 alone in decibels,
  // whose values come from `terms`, or one with a pairing's ports in every name.
  std::vector<TermColumn> columns;
  bool phase = false;
  bool sdd21Alone = true;
  bool severalPairings = false;
  friend bool operator==(const Pairing&, const Pairing&) = default;
};

// Whether a term of `pairing` reads element (row, column). Never fails.
constexpr bool ReadsElement(const Pairing& pairing, int row, int column) {
  return row >= 1 && row <= kMaxPorts && column >= 1 && column <= kMaxPorts &&
         ((pairing.convertedColumns[row][(column - 1) / 64] >> ((column - 1) % 64)) & 1) != 0;
}

// Marks the element `element` as one that a term reads; one of no port is left out. Never
// fails.
constexpr void MarkConverted(Pairing& pairing, Element element) {
  if (element.row < 1 || element.row > kMaxPorts || element.column < 1 ||
      element.column > kMaxPorts) {
    return;
  }
  const int bit = element.column - 1;
  pairing.convertedColumns[element.row][bit / 64] |= std::uint64_t{1} << (bit % 64);
}

// Whether `column` of `pairing` being exactly zero ends the run rather than leaving its cells
// empty: SDD21 of the first pairs is the insertion loss, which the table has always given. Never
// fails.
constexpr bool ZeroFails(const Pairing& pairing, const TermColumn& column) {
  return column.term == kSdd21 && column.ports == pairing.ports;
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
  for (auto& converted : pairing.convertedColumns) converted[0] = converted[1] = 0;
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

// Places the ports that `pairing` reads in the rows and columns of the record's table of a file
// of `filePorts` ports, its elements moving with them: in a four-port file each port in its own
// place, in any other the ports read in ascending order, so that the table is the matrix of
// those ports alone and keeps the file's order of rows, any number of them; in a four-port file,
// pairs of ports beyond 4 are left as they are. Never fails.
inline void PlaceTablePorts(Pairing& pairing, int filePorts) {
  const auto inFile = [&](Element element) {
    return ElementOf(pairing.portOfSlot[std::size_t(element.row)],
                     pairing.portOfSlot[std::size_t(element.column)]);
  };
  bool read[kMaxPorts + 1] = {};
  const auto take = [&](int port) { read[port] = port >= 1 && port <= kMaxPorts; };
  const auto takeElement = [&](Element element) {
    const Element e = inFile(element);
    take(e.row);
    take(e.column);
  };
  if (!pairing.mixedMode) {
    for (const int port : {pairing.ports.a, pairing.ports.b, pairing.ports.c, pairing.ports.d}) {
      take(port);
    }
  }
  for (const TermColumn& column : pairing.columns) {
    for (const Element element : column.elements) takeElement(element);
  }
  for (const Element element : pairing.terms) takeElement(element);
  // A four-port file's table holds its ports in place; pairs beyond them are refused before any
  // data, and are kept for a later port count.
  if (filePorts == 4) {
    for (int port = 5; port <= kMaxPorts; ++port) {
      if (read[port]) return;
    }
  }
  PortMap portOfSlot{};
  PortMap slotOfPort{};
  int slots = 0;
  for (int port = 1; port <= kMaxPorts; ++port) {
    if (filePorts == 4 ? port > 4 : !read[port]) continue;
    ++slots;
    portOfSlot[std::size_t(slots)] = static_cast<std::int8_t>(port);
    slotOfPort[std::size_t(port)] = static_cast<std::int8_t>(slots);
  }
  const auto moved = [&](Element& element) {
    const Element e = inFile(element);
    element = ElementOf(slotOfPort[std::size_t(e.row)], slotOfPort[std::size_t(e.column)]);
  };
  for (TermColumn& column : pairing.columns) {
    for (Element& element : column.elements) moved(element);
  }
  for (Element* elements : {pairing.terms, pairing.through, pairing.crossed}) {
    for (int i = 0; i < (elements == pairing.terms ? 4 : 2); ++i) moved(elements[i]);
  }
  for (auto& converted : pairing.convertedColumns) converted[0] = converted[1] = 0;
  for (const TermColumn& column : pairing.columns) {
    for (const Element element : column.elements) {
      if (element.row != 0 && element.column != 0) MarkConverted(pairing, element);
    }
  }
  pairing.portOfSlot = portOfSlot;
  pairing.slotOfPort = slotOfPort;
  pairing.tablePorts = slots;
}

inline const Pairing kDefaultPairing = SingleEndedPairing(kDefaultPorts);

// A port as messages write it: "3", "12". Never fails.
inline std::string PortName(int port) { return std::to_string(port); }

// The name of `column` without its unit: "SDD11", or with its ports where several pairings stand,
// "SDD21 1-3>2-4". Never fails.
inline std::string ColumnName(const TermColumn& column, bool severalPairings) {
  std::string name = TermName(column.term);
  if (severalPairings) {
    const Ports p = column.ports;
    name += " " + PortName(p.a) + "-" + PortName(p.b) + ">" + PortName(p.c) + "-" + PortName(p.d);
  }
  return name;
}

// An element of the file, row and column its ports, as messages write it: "S31", or with a
// comma where a port has two digits, "S12,3". Never fails.
inline std::string ElementName(Element element) {
  const char* const between = element.row > 9 || element.column > 9 ? "," : "";
  return "S" + PortName(element.row) + between + PortName(element.column);
}

// An element of the table under `pairing`, as messages write the file's element it holds.
// Never fails.
inline std::string ElementName(const Pairing& pairing, Element element) {
  return ElementName(ElementOf(pairing.portOfSlot[std::size_t(element.row)],
                               pairing.portOfSlot[std::size_t(element.column)]));
}

// The value of --ports that asks for `ports`: "1,2,3,4". Never fails.
inline std::string PortsValue(Ports ports) {
  return PortName(ports.a) + ',' + PortName(ports.b) + ',' + PortName(ports.c) + ',' +
         PortName(ports.d);
}

// The switch that asks for `ports`, as the user types it: "--ports 1,2,3,4". Never fails.
inline std::string PortsSwitch(Ports ports) { return "--ports " + PortsValue(ports); }

// What --ports A,B,C,D names, as the help and the usage explain it.
inline constexpr std::string_view kPortsMeaning =
    "the input pair A (+), B (-) and the output pair C (+), D (-)";

// The explanation of --ports after its meaning: the pairs taken unless it is given. Never fails.
inline std::string PortsDefault() { return PortsValue(kDefaultPorts) + " unless given"; }

// --ports explained as the help and the usage give it: its meaning, the pairs taken unless it is
// given, and that it may be given again. Never fails.
inline std::string PortsExplained() {
  return std::string(kPortsMeaning) + "; " + PortsDefault() + "; again for more pairings";
}

// SDD21 as messages name what the run reads for it: "(S21 - S41 - S23 + S43) / 2" of the first
// pairs of single-ended data, or "SDD21, S31 of the file," where a mixed-mode file's element is
// read for SDD21, or "SDD21" where a mixed-mode file's table holds no SDD21. Never fails.
inline std::string Sdd21Words(const Pairing& pairing) {
  if (pairing.mixedMode) {
    Element element = pairing.terms[0];
    for (const TermColumn& column : pairing.columns) {
      if (element.row == 0 && column.term == kSdd21) element = column.elements[0];
    }
    if (element.row == 0) return "SDD21";
    return "SDD21, " + ElementName(pairing, element) + " of the file,";
  }
  const Ports p = pairing.ports;
  return "(" + ElementName(ElementOf(p.c, p.a)) + " - " + ElementName(ElementOf(p.d, p.a)) + " - " +
         ElementName(ElementOf(p.c, p.b)) + " + " + ElementName(ElementOf(p.d, p.b)) + ") / 2";
}

}  // namespace tarnwick
