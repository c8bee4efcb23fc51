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
ElementPair Element(const RecordInProgress& record, MatrixFormat matrix, int row, int column) {
  const int heldRow = HeldRow(matrix, row, column);
  const int heldColumn = heldRow == row ? column : row;
  const double(&pair)[3] = record.table.cell[heldRow][heldColumn];
  return {pair[1], pair[2]};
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
  const double sdd21 = ComputeSdd21Db(reader.record.table, reader.settings.format);
  WriteRow(out, FrequencyInHertz(reader), sdd21);
}

std::string PortNumberingNote(const ReaderState& reader, std::string_view inputName) {
  const RecordInProgress& record = reader.record;
  const MatrixFormat matrix = reader.settings.matrix;
  const ThroughPaths paths = MeasureThroughPaths(
      Element(record, matrix, 2, 1), Element(record, matrix, 4, 3), Element(record, matrix, 3, 1),
      Element(record, matrix, 4, 2), reader.settings.format);
  if (!LooksNumberedTheOtherWay(paths)) return {};
  return "note: " + ShowControls(inputName) +
         ": the through paths look like S31 and S42 (ports 1 and 2 at one end, 3 and 4 at the "
         "other); |S31| + |S42| is " +
         Figure(paths.crossed) + " against " + Figure(paths.expected) +
         " for |S21| + |S43| at the first point, so this SDD21 is a coupling value: renumber "
         "ports 2 and 3 to get the insertion loss";
}

std::string PortNumberingBrief(std::string_view inputName) {
  return ShowControls(inputName) +
         ": its through paths look like S31 and S42, so SDD21 is a coupling value; renumber "
         "ports 2 and 3";
}

}  // namespace tarnwick
