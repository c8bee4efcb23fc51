#include "run/record_row.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "decimal/write.h"
#include "failure/failure.h"
#include "mixedmode/port_numbering.h"
#include "mixedmode/sdd21.h"
#include "platform/platform.h"
#include "run/result.h"

namespace tarnwick {
namespace {

// No element can be converted without a known format, so nothing else can fail first.
[[noreturn]] void FailUnknownFormat(const Declarations& declared, const Pairing& pairing) {
  const std::string zero =
      pairing.sdd21Alone ? "the SDD21 magnitude is zero" : "every term's magnitude is zero";
  Fail(FailureCode::kInvalidArgument,
       declared.formatWord.empty()
           ? zero + "; no option line precedes the record"
           : zero + "; line " + std::to_string(declared.formatLine) + " sets the format " +
                 QuoteText(declared.formatWord) + ", which is not MA, DB or RI");
}

// The record's frequency in hertz; the text itself was checked on the record's first line, but
// an option line since then may have changed the unit.
double FrequencyInHertz(const ReaderState& reader) {
  const double hertz = reader.record.frequency.value * reader.settings.frequencyMultiplier;
  if (std::isinf(hertz)) {
    Fail(FailureCode::kOverflow,
         "frequency " + QuoteText(reader.record.frequencyText) + " is beyond the double range");
  }
  return hertz;
}

// Element (row, column) of a complete record read as `matrix`, where its row holds it.
ElementPair HeldElement(const RecordInProgress& record, MatrixFormat matrix, int row, int column) {
  const int heldRow = HeldRow(matrix, row, column);
  const int heldColumn = heldRow == row ? column : row;
  const TableCell& pair = record.table.Row(heldRow)[heldColumn];
  return {pair[1], pair[2]};
}

// The through paths of the record's two ways, as the first point shows them.
ThroughPaths FirstPointPaths(const ReaderState& reader) {
  const RecordInProgress& record = reader.record;
  const MatrixFormat matrix = reader.settings.matrix;
  const Pairing& pairing = reader.settings.pairing;
  const auto element = [&](Element at) { return HeldElement(record, matrix, at.row, at.column); };
  return MeasureThroughPaths(element(pairing.through[0]), element(pairing.through[1]),
                             element(pairing.crossed[0]), element(pairing.crossed[1]),
                             reader.settings.format);
}

// What to run for the insertion loss of a file read with `ports` that looks numbered the other
// way.
std::string SwitchAdvice(Ports ports) {
  return "convert again with " + PortsSwitch(OtherWay(ports)) + " for the insertion loss";
}

// A summed magnitude as the note shows it: three digits are plenty to tell a factor of ten.
std::string Figure(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3g", value);
  return text;
}

// Adds the switch to run to an SDD21 failure of the first record, when its through paths look
// like the other way's.
void AdviseOnFailure(const ReaderState& reader, RunFailure& failure) {
  // The other way's elements of a later record may be held as 0.
  if (failure.code == FailureCode::kInvalidArgument && IsFirstRecord(reader, true) &&
      LooksNumberedTheOtherWay(FirstPointPaths(reader))) {
    failure.detail += "; " + SwitchAdvice(reader.settings.pairing.ports);
  }
}

// The row of the table of SDD21 alone.
void AppendSdd21Row(const ReaderState& reader, std::string& out) {
  // The SDD21 value first: when both fail, its failure is the one reported.
  double sdd21;
  try {
    sdd21 = ComputeSdd21Db(reader.record.table, reader.settings.format, reader.settings.pairing);
  } catch (RunFailure& failure) {
    AdviseOnFailure(reader, failure);
    throw;
  }
  WriteRow(out, FrequencyInHertz(reader), sdd21);
}

// The row of any other table; returns the index of the first column left empty, or -1.
int AppendTermsRow(const ReaderState& reader, std::string& out) {
  const Pairing& pairing = reader.settings.pairing;
  const SParamTable& table = reader.record.table;
  const DataFormat format = reader.settings.format;
  const std::size_t rowStart = out.size();
  const std::size_t cells = pairing.columns.size() * (pairing.phase ? 2 : 1);
  // Written in place, in room for every number: the frequency's first, then the cells, which
  // move up to the frequency's end once it is written. The terms come first: when both fail, a
  // term's failure is the one reported.
  out.resize(rowStart + (cells + 1) * (kNumberRoom + 1) + 2);
  char* const row = out.data() + rowStart;
  char* const cellsBegin = row + kNumberRoom + 1;
  char* w = cellsBegin;
  int firstEmpty = -1;
  try {
    ElementValues values(table);
    ConvertElements(table, format, pairing, values);
    // A group of terms is computed before any of it is written: their square roots, logarithms
    // and arctangents then overlap, where each number written waited for its own.
    constexpr std::size_t kGroup = 16;
    TermValue group[kGroup];
    const std::size_t columns = pairing.columns.size();
    for (std::size_t first = 0; first < columns; first += kGroup) {
      const std::size_t size = std::min(kGroup, columns - first);
      for (std::size_t i = 0; i < size; ++i) {
        group[i] = ComputeTerm(table, values, format, pairing, pairing.columns[first + i]);
      }
      for (std::size_t i = 0; i < size; ++i) {
        const TermValue value = group[i];
        if (value.db != value.db && firstEmpty < 0) firstEmpty = static_cast<int>(first + i);
        w = WriteCell(w, value.db);
        if (pairing.phase) w = WriteCell(w, value.degrees);
      }
    }
    char* end = WriteNumber(row, FrequencyInHertz(reader));
    std::memmove(end, cellsBegin, static_cast<std::size_t>(w - cellsBegin));
    end += w - cellsBegin;
    *end++ = '\r';
    *end++ = '\n';
    out.resize(static_cast<std::size_t>(end - out.data()));
    return firstEmpty;
  } catch (RunFailure& failure) {
    out.resize(rowStart);
    AdviseOnFailure(reader, failure);
    throw;
  }
}

}  // namespace

int AppendRecordRow(const ReaderState& reader, std::string& out) {
  if (reader.settings.format == DataFormat::kUnknown) {
    FailUnknownFormat(reader.declared, reader.settings.pairing);
  }
  if (!reader.settings.pairing.sdd21Alone) return AppendTermsRow(reader, out);
  AppendSdd21Row(reader, out);
  return -1;
}

unsigned ReadAheadShares(const Pairing& pairing) {
  if (pairing.sdd21Alone) return 1;
  // A record's 32 values take about 320 bytes and a cell about 22. All sixteen terms with their
  // phase, 33 cells, took 23 MiB with the blocks in one share, and 10 in three.
  const std::size_t cells = pairing.columns.size() * (pairing.phase ? 2 : 1);
  return 1 + static_cast<unsigned>(cells * 22 / 320);
}

std::string EmptyCellText(const ReaderState& reader, int column) {
  const Pairing& pairing = reader.settings.pairing;
  std::string text =
      ColumnName(pairing.columns[static_cast<std::size_t>(column)], pairing.severalPairings) +
      " at ";
  AppendNumber(text, reader.record.frequency.value * reader.settings.frequencyMultiplier);
  return text + " Hz";
}

Note EmptyCellNote(std::string_view inputName, std::string_view emptyCell, const Pairing& pairing) {
  return {std::string(inputName),
          std::string(emptyCell) +
              " is exactly zero, which has no level in decibels: its cells there, and wherever a "
              "term other than " +
              (pairing.severalPairings ? "the first pairing's SDD21" : "SDD21") +
              " is zero, are left empty"};
}

Note EmptyCellBrief(std::string_view inputName, std::string_view emptyCell) {
  return {std::string(inputName),
          "its first exact zero is " + std::string(emptyCell) +
              ": zeros have no level in decibels, so their cells are left empty"};
}

Note PortNumberingNote(const ReaderState& reader, std::string_view inputName) {
  const Pairing& pairing = reader.settings.pairing;
  if (pairing.mixedMode) return {};
  const ThroughPaths paths = FirstPointPaths(reader);
  if (!LooksNumberedTheOtherWay(paths)) return {};
  const Ports p = pairing.ports;
  const std::string crossed1 = ElementName(pairing, pairing.crossed[0]);
  const std::string crossed2 = ElementName(pairing, pairing.crossed[1]);
  const bool holdsSdd21 =
      std::any_of(pairing.columns.begin(), pairing.columns.end(),
                  [&](const TermColumn& column) { return ZeroFails(pairing, column); });
  const std::string advice = holdsSdd21 || pairing.columns.empty()
                                 ? "so this SDD21 is a coupling value: " + SwitchAdvice(p)
                                 : "so these pairs are not one at each end: convert again with " +
                                       PortsSwitch(OtherWay(p));
  return {std::string(inputName),
          "the through paths look like " + crossed1 + " and " + crossed2 + " (ports " +
              PortName(p.a) + " and " + PortName(p.c) + " at one end, " + PortName(p.b) + " and " +
              PortName(p.d) + " at the other); |" + crossed1 + "| + |" + crossed2 + "| is " +
              Figure(paths.crossed) + " against " + Figure(paths.expected) + " for |" +
              ElementName(pairing, pairing.through[0]) + "| + |" +
              ElementName(pairing, pairing.through[1]) + "| at the first point, " + advice};
}

Note PortNumberingBrief(std::string_view inputName, Ports ports) {
  const Pairing pairing = SingleEndedPairing(ports);
  return {std::string(inputName),
          "its through paths look like " + ElementName(pairing, pairing.crossed[0]) + " and " +
              ElementName(pairing, pairing.crossed[1]) +
              ", so SDD21 is a coupling value; convert again with " + PortsSwitch(OtherWay(ports))};
}

Note MixedModeNote(const ReaderState& reader, std::string_view inputName) {
  const Pairing& pairing = reader.settings.pairing;
  if (!reader.declared.commentsDeclareMixedMode || !pairing.mixedMode) return {};
  // The element of the first column, SDD21's in the table of SDD21 alone.
  const TermColumn& first = pairing.columns.front();
  const Element element = first.elements[0];
  std::string text = std::string("the comments before the option line declare mixed-mode data; ") +
                     (pairing.sdd21Alone ? "" : "each term is their element of its name, as ") +
                     TermName(first.term) + " is their " + AnalyserTermName(first.term) + ", " +
                     ElementName(pairing, element) + " of the file (row " +
                     PortName(pairing.portOfSlot[std::size_t(element.row)]) + ", column " +
                     PortName(pairing.portOfSlot[std::size_t(element.column)]) + ")";
  if (pairing.severalPairings) {
    text +=
        "; --ports does not apply to the analyser's logical ports, so every pairing's "
        "columns hold the same elements";
  } else if (pairing.ports != kDefaultPorts) {
    text += "; " + PortsSwitch(pairing.ports) + " does not apply to the analyser's logical ports";
  }
  return {std::string(inputName), std::move(text)};
}

Note PortCountNote(const ReaderState& reader, std::string_view inputName) {
  const Declarations& declared = reader.declared;
  if (declared.portsOfName == 0 || declared.portsOfKeyword == 0 ||
      declared.portsOfName == declared.portsOfKeyword) {
    return {};
  }
  return {std::string(inputName), "its [Number of Ports] is " + PortName(declared.portsOfKeyword) +
                                      " where its name says " + PortName(declared.portsOfName) +
                                      "; it is read as " + PortsFile(declared.portsOfKeyword)};
}

std::string UnnamedPortsAdvice(const ReaderState& reader) {
  const int ports = reader.settings.ports;
  const MatrixFormat matrix = reader.settings.matrix;
  const std::vector<double>& values = reader.declared.firstPoint;
  const auto magnitude = [&](int row, int column) {
    const int heldRow = HeldRow(matrix, row, column);
    const int heldColumn = heldRow == row ? column : row;
    const std::size_t at = std::size_t(((heldRow - 1) * ports + heldColumn - 1) * 2);
    if (at + 1 >= values.size()) return 0.0;
    return PairMagnitude({values[at], values[at + 1]}, reader.settings.format);
  };
  std::string advice = PortsFile(ports) +
                       " has no default pairs; name the ports of one lane with --ports A,B,C,D "
                       "(ports 1 to " +
                       PortName(ports) + "), " + std::string(kPortsMeaning);
  const SuggestedLane lane = SuggestLane(ports, magnitude);
  if (!lane.found) {
    return advice +
           "; the through paths of its first point show no lane, so see which ports "
           "pair in the file's comments or its maker's notes" +
           std::string(SwitchPlace());
  }
  const Ports p = lane.ports;
  return advice + ": at the first point the through paths pair port " + PortName(p.a) + " with " +
         PortName(p.c) + " and " + PortName(p.b) + " with " + PortName(p.d) + ", so convert with " +
         PortsSwitch(p) + " for the lane of ports " + PortName(p.a) + ", " + PortName(p.b) + ", " +
         PortName(p.c) + " and " + PortName(p.d) + std::string(SwitchPlace());
}

}  // namespace tarnwick
