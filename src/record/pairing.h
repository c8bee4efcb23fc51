// Which elements of a record make SDD21: the pairs of single-ended ports the user names, or the
// one element a mixed-mode file declares as SDD21. Made once per run from the ports and once
// per file from what the file declares; every reader and writer of those elements takes it.
#pragma once

#include <cstdint>
#include <string>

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

// What SDD21 reads of a record, and how.
struct Pairing {
  Ports ports;  // the pairs asked for, kept even where a mixed-mode file's element is read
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

// The pairing of single-ended data with `ports`, which must each be 1 to 4 and all different.
// Never fails.
constexpr Pairing SingleEndedPairing(Ports ports) {
  Pairing pairing;
  pairing.ports = ports;
  pairing.terms[0] = ElementOf(ports.c, ports.a);
  pairing.terms[1] = ElementOf(ports.d, ports.a);
  pairing.terms[2] = ElementOf(ports.c, ports.b);
  pairing.terms[3] = ElementOf(ports.d, ports.b);
  pairing.through[0] = ElementOf(ports.c, ports.a);
  pairing.through[1] = ElementOf(ports.d, ports.b);
  pairing.crossed[0] = ElementOf(ports.b, ports.a);
  pairing.crossed[1] = ElementOf(ports.d, ports.c);
  for (const Element term : pairing.terms) {
    pairing.convertedColumns[term.row] =
        static_cast<std::uint8_t>(pairing.convertedColumns[term.row] | (1u << (term.column - 1)));
  }
  return pairing;
}

// The pairing of mixed-mode data whose SDD21 is element (row, column), with the pairs asked for
// kept as `ports`. Never fails.
constexpr Pairing MixedModePairing(int row, int column, Ports ports) {
  Pairing pairing;
  pairing.ports = ports;
  pairing.mixedMode = true;
  pairing.terms[0] = ElementOf(row, column);
  pairing.convertedColumns[row] = static_cast<std::uint8_t>(1u << (column - 1));
  return pairing;
}

inline constexpr Pairing kDefaultPairing = SingleEndedPairing(kDefaultPorts);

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

}  // namespace tarnwick
