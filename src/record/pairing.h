// Which elements of a record make SDD21: the pairs of single-ended ports the user names, or the
// one element a mixed-mode file declares as SDD21. Made once per run from the ports and once
// per file from what the file declares; every reader and writer of those elements takes it.
#pragma once

#include <cstdint>
#include <string>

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

// An element of the matrix, row and column 1 to kMaxPorts; in a record's table, 1 to 4.
struct Element {
  std::int8_t row = 0;
  std::int8_t column = 0;
  friend bool operator==(const Element&, const Element&) = default;
};

constexpr Element ElementOf(int row, int column) {
  return {static_cast<std::int8_t>(row), static_cast<std::int8_t>(column)};
}

// What SDD21 reads of a record, and how. Its elements are the table's: rows and columns 1 to 4,
// each standing for the file's port portOfSlot[] (a four-port file's own, in place).
struct Pairing {
  Ports ports;  // the pairs asked for, kept even where a mixed-mode file's element is read
  // The file's port that each row and column 1-4 of the table holds, 0 where none; and the
  // reverse, the table's row and column of each port 1-99 of the file, 0 for a port it leaves
  // out. In a four-port file every port in its own place; in a larger one the ports read, in
  // ascending order, so that the table is the matrix of those ports alone.
  std::int8_t portOfSlot[5] = {0, 1, 2, 3, 4};
  std::int8_t slotOfPort[kMaxPorts + 1] = {0, 1, 2, 3, 4};
  // Single-ended: SDD21 = (S_CA - S_DA - S_CB + S_DB) / 2, terms in this order and summed left to
  // right. Mixed-mode: the magnitude of terms[0] alone, the file's own SDD21.
  bool mixedMode = false;
  Element terms[4] = {};
  // The through paths of these pairs (S_CA, S_DB) and of the other way's (S_BA, S_DC), which
  // the note on the port numbering compares; none for mixed-mode data.
  Element through[2] = {};
  Element crossed[2] = {};
  // For each row 1-4 of a full matrix, bit c - 1 set when SDD21 reads the element in column c:
  // those values are converted, every other value only checked.
  std::uint8_t convertedColumns[5] = {};
  friend bool operator==(const Pairing&, const Pairing&) = default;
};

// Whether SDD21 reads element (row, column) under `pairing`. Never fails.
constexpr bool ReadsElement(const Pairing& pairing, int row, int column) {
  return row >= 1 && row <= 4 && column >= 1 && column <= 4 &&
         ((pairing.convertedColumns[row] >> (column - 1)) & 1) != 0;
}

// Gives the table of a file of `filePorts` ports its ports: in a four-port file each its own,
// in any other the `count` ports of `read` (all different, 1 to kMaxPorts) in ascending order.
// Never fails.
constexpr void PlaceTablePorts(Pairing& pairing, int filePorts, const int* read, int count) {
  if (filePorts == 4) return;
  for (std::int8_t& slot : pairing.slotOfPort) slot = 0;
  for (std::int8_t& port : pairing.portOfSlot) port = 0;
  int sorted[4] = {};
  for (int i = 0; i < count; ++i) {
    int at = i;
    while (at > 0 && sorted[at - 1] > read[i]) {
      sorted[at] = sorted[at - 1];
      --at;
    }
    sorted[at] = read[i];
  }
  for (int slot = 1; slot <= count; ++slot) {
    pairing.portOfSlot[slot] = static_cast<std::int8_t>(sorted[slot - 1]);
    pairing.slotOfPort[sorted[slot - 1]] = static_cast<std::int8_t>(slot);
  }
}

// The pairing of single-ended data with `ports`, which must each be 1 to kMaxPorts (to 4 in a
// four-port file) and all different, in a file of `filePorts` ports. Never fails.
constexpr Pairing SingleEndedPairing(Ports ports, int filePorts = 4) {
  Pairing pairing;
  pairing.ports = ports;
  const int read[4] = {ports.a, ports.b, ports.c, ports.d};
  PlaceTablePorts(pairing, filePorts, read, 4);
  const int a = pairing.slotOfPort[ports.a];
  const int b = pairing.slotOfPort[ports.b];
  const int c = pairing.slotOfPort[ports.c];
  const int d = pairing.slotOfPort[ports.d];
  pairing.terms[0] = ElementOf(c, a);
  pairing.terms[1] = ElementOf(d, a);
  pairing.terms[2] = ElementOf(c, b);
  pairing.terms[3] = ElementOf(d, b);
  pairing.through[0] = ElementOf(c, a);
  pairing.through[1] = ElementOf(d, b);
  pairing.crossed[0] = ElementOf(b, a);
  pairing.crossed[1] = ElementOf(d, c);
  for (const Element term : pairing.terms) {
    pairing.convertedColumns[term.row] =
        static_cast<std::uint8_t>(pairing.convertedColumns[term.row] | (1u << (term.column - 1)));
  }
  return pairing;
}

// The pairing of mixed-mode data whose SDD21 is element (row, column) of a file of `filePorts`
// ports, row and column different, with the pairs asked for kept as `ports`. Never fails.
constexpr Pairing MixedModePairing(int row, int column, Ports ports, int filePorts = 4) {
  Pairing pairing;
  pairing.ports = ports;
  pairing.mixedMode = true;
  const int read[2] = {row, column};
  PlaceTablePorts(pairing, filePorts, read, 2);
  const int r = pairing.slotOfPort[row];
  const int c = pairing.slotOfPort[column];
  pairing.terms[0] = ElementOf(r, c);
  pairing.convertedColumns[r] = static_cast<std::uint8_t>(1u << (c - 1));
  return pairing;
}

inline constexpr Pairing kDefaultPairing = SingleEndedPairing(kDefaultPorts);

// A port as messages write it: "3", "12". Never fails.
inline std::string PortName(int port) { return std::to_string(port); }

// An element of the file, row and column its ports, as messages write it: "S31", or with a
// comma where a port has two digits, "S12,3". Never fails.
inline std::string ElementName(Element element) {
  const char* const between = element.row > 9 || element.column > 9 ? "," : "";
  return "S" + PortName(element.row) + between + PortName(element.column);
}

// An element of the table under `pairing`, as messages write the file's element it holds.
// Never fails.
inline std::string ElementName(const Pairing& pairing, Element element) {
  return ElementName(
      ElementOf(pairing.portOfSlot[element.row], pairing.portOfSlot[element.column]));
}

// The switch that asks for `ports`, as the user types it: "--ports 1,2,3,4". Never fails.
inline std::string PortsSwitch(Ports ports) {
  return "--ports " + PortName(ports.a) + ',' + PortName(ports.b) + ',' + PortName(ports.c) + ',' +
         PortName(ports.d);
}

}  // namespace tarnwick
