// The reader's state over one input, and the assembly of rows into records that every way of
// reading a data line shares.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "decimal/number.h"
#include "record/pairing.h"
#include "record/record.h"

namespace tarnwick {

// A value of magnitude below this, in an element that no term reads, changes neither the table
// nor a failure: no angle product or decibel power made from it can overflow, and only an
// overflow of those elements can fail. The readers that leave such values unconverted store 0
// in their place where the value is surely small (kSmallBelow), so that bound must lie within.
inline constexpr double kHarmlessBelow = 1000;
static_assert(kSmallBelow <= kHarmlessBelow,
              "a value that CheckNumberField calls small is harmless");

// How a record's rows hold the matrix: every element, or the lower or upper triangle of a
// symmetric one (Sij = Sji), row 1 always led by the frequency.
enum class MatrixFormat { kFull, kLower, kUpper };

// What decides how a line of numbers is read and what row it gives: a run of records found
// ahead with one value of these holds wherever the reader has the same value at a record's
// start. Every setting that an option or keyword line can change belongs here.
struct LineSettings {
  double frequencyMultiplier = 1;  // the unit of the last option line
  DataFormat format = DataFormat::kUnknown;
  MatrixFormat matrix = MatrixFormat::kFull;
  int ports = 4;  // the file's port count
  // Whether a record's values run on from row to row within a line, as Touchstone 2 allows; in
  // Touchstone 1 every matrix row of a file of more than four ports begins a line.
  bool rowsFlow = false;
  // Whether a line of numbers is surely a row of data: no keyword has given lines another
  // meaning ([Reference] values due, an information block, the end of the data).
  bool plainLinesAreData = true;
  // Which elements SDD21 and the other terms read: the run's pairs, or the elements a mixed-mode
  // file declares.
  Pairing pairing = kDefaultPairing;
  friend bool operator==(const LineSettings&, const LineSettings&) = default;
};

// The record being assembled.
struct RecordInProgress {
  std::string frequencyText;  // frequency field of the record, as written
  NumberResult frequency{};   // frequencyText read as a number, once a record's first line is read
  int lineInRecord = 1;       // which row (1 to the port count) the next data line holds
  int valuesInRow = 0;        // values of that row read so far: a row of many ports goes on
                              // over lines
  bool frequencyTaken = false;  // of a larger file's record, whose frequency may stand alone
  int valuesPerLine = 0;        // on a larger file's first line of the record, after the frequency
  SParamTable table;
};

// What option and keyword lines have said that does not change how a line is read.
struct Declarations {
  std::string formatWord;        // format word of the last option line, as written
  std::uint64_t formatLine = 0;  // the line of that option line, once the loop counts it
  bool hasOptionLine = false;
  std::int64_t expectedRecords = -1;  // from [Number of Frequencies]; -1 when none was given
  bool inInformation = false;         // between [Begin Information] and [End Information]
  bool dataEnded = false;             // after [Noise Data] or [End]: nothing more is read
  int referencesRead = -1;            // values of [Reference] read so far; -1 when none is open
  double references[kMaxPorts] = {};
  int portsOfName = 0;      // the port count of the file's name (".s8p"), 0 when it has none
  int portsOfKeyword = 0;   // what [Number of Ports] said, 0 when it said nothing
  bool portsNamed = false;  // whether the user named the pairs: a file of more than four ports
                            // has no default
  bool refused = false;     // the file was refused as a whole: no table of it is kept
  // The values of the first record, row by row and pair by pair, where a file of more than four
  // ports was given no pairs: its through paths suggest some.
  std::vector<double> firstPoint;
  // The values of a [Reference] that differ, as its failure shows them, from the line that
  // completes it until the data: a [Mixed-Mode Order] after it changes what SDD21 reads, and so
  // what the failure names. Empty otherwise.
  std::string unequalReferences;
  std::uint64_t unequalReferencesLine = 0;  // the line that completes them, once the loop counts it
  // The analysers' declaration of the elements' order in the comments before the option line:
  // its text from the first "<" while it is read, and whether it declared mixed-mode data.
  bool inMeasurements = false;
  bool measurementsRead = false;
  std::string measurements;
  bool commentsDeclareMixedMode = false;
};

// Reader state of one run; the initial value is the state before the first line.
struct ReaderState {
  LineSettings settings;
  RecordInProgress record;
  Declarations declared;
  std::uint64_t records = 0;  // records completed so far
};

// Fills in a triangle's record once its rows are read: the elements that the file leaves out and
// the terms read under `pairing` are their twins, and the others left out are 0, so that no stale
// value can fail. Never fails.
void CompleteTriangle(SParamTable& table, MatrixFormat matrix, const Pairing& pairing);

// The first record is read in full, every element converted, so that its through paths can say
// how the ports are numbered: whether the record in hand is the first, the one being read or,
// once `completed`, the one just completed. Never fails.
inline bool IsFirstRecord(const ReaderState& state, bool completed) {
  return state.records == (completed ? 1u : 0u);
}

// Takes `text`, read as `value`, as the frequency of the record being assembled. Never fails.
inline void TakeFrequency(ReaderState& state, std::string_view text, NumberResult value) {
  state.record.frequencyText.assign(text);
  state.record.frequency = value;
}

// A file of `ports` ports as messages name it: "a two-port file", "an 8-port file". Never fails.
inline std::string PortsFile(int ports) {
  static constexpr const char* kWords[] = {"", "one", "two", "three", "four"};
  if (ports >= 1 && ports <= 4) return std::string("a ") + kWords[ports] + "-port file";
  const std::string digits = std::to_string(ports);
  // Eight, eleven, eighteen and eighty-something begin with a vowel sound.
  const bool vowel = digits[0] == '8' || digits == "11" || digits == "18";
  return (vowel ? "an " : "a ") + digits + "-port file";
}

// Whether the next data line begins a record. Never fails.
inline bool AtRecordStart(const RecordInProgress& record) {
  return record.lineInRecord == 1 && record.valuesInRow == 0 && !record.frequencyTaken;
}

// Ends the record whose last row was just read: counted and, for a triangle, filled in. Never
// fails.
inline void EndRecord(ReaderState& state) {
  if (state.settings.matrix != MatrixFormat::kFull) {
    CompleteTriangle(state.record.table, state.settings.matrix, state.settings.pairing);
  }
  state.record.lineInRecord = 1;
  state.record.valuesInRow = 0;
  state.record.frequencyTaken = false;
  ++state.records;
}

// Ends the reading of row `row` of a four-port record: the next data line holds the next row,
// or, after row 4, the record is complete (EndRecord). Returns whether it is complete. Never
// fails.
inline bool EndRow(ReaderState& state, int row) {
  if (row != 4) {
    state.record.lineInRecord = row + 1;
    return false;
  }
  EndRecord(state);
  return true;
}

// The row of the record that holds element (row, column) as `matrix` reads it: the element's own
// row, or in a triangle that leaves the element out, its twin's. Never fails.
constexpr int HeldRow(MatrixFormat matrix, int row, int column) {
  if (matrix == MatrixFormat::kLower && column > row) return column;
  if (matrix == MatrixFormat::kUpper && column < row) return column;
  return row;
}

// Whether a term asked reads cell (row, column) of a record held in `settings`' matrix: in a
// triangle,
// the twin of an element left out stands in for it. Never fails.
bool CellReachesSdd21(const LineSettings& settings, int row, int column);

}  // namespace tarnwick
