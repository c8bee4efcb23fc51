#include "run/record_row.h"

#include <cmath>
#include <cstdio>

#include "failure/failure.h"
#include "mixedmode/port_numbering.h"
#include "mixedmode/sdd21.h"
#include "run/result.h"

namespace tarnwick {
namespace {

// No element can be converted without a known format, so nothing else can fail first.
[[noreturn]] void FailUnknownFormat(const Declarations& declared) {
  throw RunFailure{FailureCode::kInvalidArgument,
                   declared.formatWord.empty()
                       ? "the SDD21 magnitude is zero; no option line precedes the record"
                       : "the SDD21 magnitude is zero; line " +
                             std::to_string(declared.formatLine) + " sets the format " +
                             QuoteText(declared.formatWord) + ", which is not MA, DB or RI",
                   {}};
}

// The record's frequency in hertz; the text itself was checked on the record's first line, but
// an option line since then may have changed the unit.
double FrequencyInHertz(const ReaderState& reader) {
  const double hertz = reader.record.frequency.value * reader.settings.frequencyMultiplier;
  if (std::isinf(hertz)) {
    throw RunFailure{
        FailureCode::kOverflow,
        "frequency " + QuoteText(reader.record.frequencyText) + " is beyond the double range",
        {}};
  }
  return hertz;
}

// Element (row, column) of a complete record read as `matrix`, where its row holds it.
ElementPair HeldElement(const RecordInProgress& record, MatrixFormat matrix, int row, int column) {
  const int heldRow = HeldRow(matrix, row, column);
  const int heldColumn = heldRow == row ? column : row;
  const double(&pair)[3] = record.table.cell[heldRow][heldColumn];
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

}  // namespace

void AppendRecordRow(const ReaderState& reader, std::string& out) {
  if (reader.settings.format == DataFormat::kUnknown) FailUnknownFormat(reader.declared);
  // The SDD21 value first: when both fail, its failure is the one reported.
  double sdd21;
  try {
    sdd21 = ComputeSdd21Db(reader.record.table, reader.settings.format, reader.settings.pairing);
  } catch (RunFailure& failure) {
    // Only the first record is read in full: the other way's elements of a later one may be
    // held as 0.
    if (failure.code == FailureCode::kInvalidArgument && reader.records == 1 &&
        LooksNumberedTheOtherWay(FirstPointPaths(reader))) {
      failure.detail += "; " + SwitchAdvice(reader.settings.pairing.ports);
    }
    throw;
  }
  WriteRow(out, FrequencyInHertz(reader), sdd21);
}

Note PortNumberingNote(const ReaderState& reader, std::string_view inputName) {
  const Pairing& pairing = reader.settings.pairing;
  if (pairing.mixedMode) return {};
  const ThroughPaths paths = FirstPointPaths(reader);
  if (!LooksNumberedTheOtherWay(paths)) return {};
  const Ports p = pairing.ports;
  const std::string crossed1 = ElementName(pairing.crossed[0]);
  const std::string crossed2 = ElementName(pairing.crossed[1]);
  return {std::string(inputName),
          "the through paths look like " + crossed1 + " and " + crossed2 + " (ports " +
              PortName(p.a) + " and " + PortName(p.c) + " at one end, " + PortName(p.b) + " and " +
              PortName(p.d) + " at the other); |" + crossed1 + "| + |" + crossed2 + "| is " +
              Figure(paths.crossed) + " against " + Figure(paths.expected) + " for |" +
              ElementName(pairing.through[0]) + "| + |" + ElementName(pairing.through[1]) +
              "| at the first point, so this SDD21 is a coupling value: " + SwitchAdvice(p)};
}

Note PortNumberingBrief(std::string_view inputName, Ports ports) {
  const Pairing pairing = SingleEndedPairing(ports);
  return {std::string(inputName), "its through paths look like " + ElementName(pairing.crossed[0]) +
                                      " and " + ElementName(pairing.crossed[1]) +
                                      ", so SDD21 is a coupling value; convert again with " +
                                      PortsSwitch(OtherWay(ports))};
}

Note MixedModeNote(const ReaderState& reader, std::string_view inputName) {
  const Pairing& pairing = reader.settings.pairing;
  if (!reader.declared.commentsDeclareMixedMode || !pairing.mixedMode) return {};
  const Element element = pairing.terms[0];
  std::string text =
      "the comments before the option line declare mixed-mode data; SDD21 is their Sdd21, " +
      ElementName(element) + " of the file (row " + PortName(element.row) + ", pair " +
      PortName(element.column) + ")";
  if (pairing.ports != kDefaultPorts) {
    text += "; " + PortsSwitch(pairing.ports) + " does not apply to the analyser's logical ports";
  }
  return {std::string(inputName), std::move(text)};
}

}  // namespace tarnwick
