#include "touchstone/data_line.h"

#include <string>
#include <vector>

#include "decimal/number.h"
#include "failure/failure.h"
#include "touchstone/line_kinds.h"

namespace tarnwick {
namespace {

// The first column that row `row` holds, and how many values it holds in a file of `ports`
// ports.
int FirstColumn(MatrixFormat matrix, int row) { return matrix == MatrixFormat::kUpper ? row : 1; }
int ValuesOnRow(MatrixFormat matrix, int row, int ports = 4) {
  switch (matrix) {
    case MatrixFormat::kFull:
      break;
    case MatrixFormat::kLower:
      return 2 * row;
    case MatrixFormat::kUpper:
      return 2 * (ports + 1 - row);
  }
  return 2 * ports;
}

std::string RowDescription(MatrixFormat matrix, int row) {
  switch (matrix) {
    case MatrixFormat::kFull:
      break;
    case MatrixFormat::kLower:
      return "row " + std::to_string(row) + " of a lower triangle";
    case MatrixFormat::kUpper:
      return "row " + std::to_string(row) + " of an upper triangle";
  }
  return "a matrix row";
}

std::string Values(int count) {
  return std::to_string(count) + (count == 1 ? " value" : " values");
}

// The number of fields from `p` to `end`.
int CountFields(const char* p, const char* end) {
  std::string_view rest(p, static_cast<std::size_t>(end - p));
  int count = 0;
  while (!NextField(rest).empty()) ++count;
  return count;
}

// Reads the field at `p` as the record's frequency and moves `p` past it. Throws RunFailure type
// mismatch or overflow.
void TakeFrequencyField(ReaderState& state, const char*& p, const char* end) {
  const char* const field = p;
  const NumberResult frequency = ReadNumberField(p, end);
  const std::string_view text(field, static_cast<std::size_t>(p - field));
  if (frequency.status != NumberStatus::kOk) FailBadNumber(frequency.status, text, "frequency ");
  TakeFrequency(state, text, frequency);
}

// What a record of a file of `ports` ports holds, for the messages.
std::string RecordDescription(MatrixFormat matrix, int ports) {
  const std::string file = PortsFile(ports);
  const std::string n = std::to_string(ports);
  switch (matrix) {
    case MatrixFormat::kFull:
      break;
    case MatrixFormat::kLower:
      return "a lower triangle of " + file + " holds " + Values(ports * (ports + 1)) +
             " (rows of 1 to " + n + " pairs)";
    case MatrixFormat::kUpper:
      return "an upper triangle of " + file + " holds " + Values(ports * (ports + 1)) +
             " (rows of " + n + " to 1 pairs)";
  }
  return "a record of " + file + " holds " + Values(2 * ports * ports) + " (" + n + " rows of " +
         n + " pairs)";
}

// The reader of a file of other than four ports, for both entry points. A row goes on over as
// many lines as it takes; in Touchstone 1 each row begins a line, in Touchstone 2 a line may
// go on into the next row. Only the elements among the table's ports are stored, as a four-port
// file's; every other value is only checked to be a number.
template <bool kEveryCell>
bool FeedWideLine(ReaderState& state, std::string_view line) {
  const std::string_view content = LineContent(line);
  const char* p = content.data();
  const char* const end = p + content.size();
  const LineSettings& settings = state.settings;
  const Pairing& pairing = settings.pairing;
  const int ports = settings.ports;
  const MatrixFormat matrix = settings.matrix;
  RecordInProgress& record = state.record;
  // A table of more ports than it holds grows before any is stored.
  HoldTablePorts(record.table, pairing.tablePorts);
  bool frequencyTaken = !AtRecordStart(record);
  // A file of more than four ports without pairs named keeps its first point for the advice.
  const bool keep = kEveryCell && IsFirstRecord(state, false) && !state.declared.portsNamed;
  std::vector<double>& kept = state.declared.firstPoint;
  if (keep && !frequencyTaken) kept.assign(std::size_t(2 * ports * ports), 0.0);
  int row = record.lineInRecord;
  int values = record.valuesInRow;
  const bool firstLine = !frequencyTaken;
  int rowSlot = pairing.slotOfPort[std::size_t(row)];
  for (;;) {
    while (p != end && IsSeparator(*p)) ++p;
    if (p == end) break;
    const char* const field = p;
    if (!frequencyTaken) {
      TakeFrequencyField(state, p, end);
      frequencyTaken = true;
      continue;
    }
    if (values == ValuesOnRow(matrix, row, ports)) {
      // A value past the row's last is found before it is read.
      std::string_view rest(field, static_cast<std::size_t>(end - field));
      const std::string shown = QuoteText(NextField(rest));
      if (row == ports) {
        Fail(FailureCode::kIndexOutOfRange,
             shown + " is one value too many; " + RecordDescription(matrix, ports));
      }
      if (!settings.rowsFlow) {
        Fail(FailureCode::kIndexOutOfRange,
             shown + " would be value " + std::to_string(values + 1) + " of row " +
                 std::to_string(row) + "; " + RowDescription(matrix, row) + " of " +
                 PortsFile(ports) + " holds " + Values(ValuesOnRow(matrix, row, ports)) +
                 ", and each row begins a line");
      }
      ++row;
      values = 0;
      rowSlot = pairing.slotOfPort[std::size_t(row)];
    }
    const int column = FirstColumn(matrix, row) + values / 2;
    const int component = values % 2 + 1;
    ++values;
    const int columnSlot = rowSlot != 0 ? pairing.slotOfPort[std::size_t(column)] : 0;
    if (keep) {
      const NumberResult number = ReadNumberField(p, end);
      if (number.status != NumberStatus::kOk) {
        FailBadNumber(number.status, std::string_view(field, static_cast<std::size_t>(p - field)));
      }
      kept[std::size_t(((row - 1) * ports + column - 1) * 2 + component - 1)] = number.value;
      if (columnSlot != 0)
        record.table.Row(rowSlot)[columnSlot][std::size_t(component)] = number.value;
      continue;
    }
    const bool stored = columnSlot != 0;
    if (!stored || (!kEveryCell && !CellReachesSdd21(settings, rowSlot, columnSlot))) {
      const NumberShape shape = CheckNumberField(p, end);
      if (shape == NumberShape::kNotANumber) {
        FailBadNumber(NumberStatus::kNotANumber,
                      std::string_view(field, static_cast<std::size_t>(p - field)));
      }
      if (shape == NumberShape::kSmall) {
        if (stored) record.table.Row(rowSlot)[columnSlot][std::size_t(component)] = 0;
        continue;
      }
      p = field;
    }
    const NumberResult number = ReadNumberField(p, end);
    if (number.status != NumberStatus::kOk) {
      FailBadNumber(number.status, std::string_view(field, static_cast<std::size_t>(p - field)));
    }
    if (stored) record.table.Row(rowSlot)[columnSlot][std::size_t(component)] = number.value;
  }
  if (firstLine && frequencyTaken) record.valuesPerLine = values;
  if (values == ValuesOnRow(matrix, row, ports)) {
    if (row == ports) {
      EndRecord(state);
      return true;
    }
    ++row;
    values = 0;
  }
  record.lineInRecord = row;
  record.valuesInRow = values;
  record.frequencyTaken = frequencyTaken;
  return false;
}

// One reader for both entry points; kEveryCell says whether the cells that no term reads
// are converted too, or only checked.
template <bool kEveryCell>
bool FeedLine(ReaderState& state, std::string_view line) {
  if (state.settings.ports != 4) return FeedWideLine<kEveryCell>(state, line);
  const std::string_view content = LineContent(line);
  const char* p = content.data();
  const char* const end = p + content.size();
  const MatrixFormat matrix = state.settings.matrix;
  int row = state.record.lineInRecord;
  bool frequencyTaken = row != 1;
  bool wholeRecord = false;
  int values = 0;  // on the row being read
  for (;;) {
    while (p != end && IsSeparator(*p)) ++p;
    if (p == end) break;
    const char* const field = p;
    if (!frequencyTaken) {
      TakeFrequencyField(state, p, end);
      frequencyTaken = true;
      continue;
    }
    if (values == ValuesOnRow(matrix, row)) {
      // A first line of exactly 32 values holds the whole record, row after row.
      if (!wholeRecord && row == 1 && matrix == MatrixFormat::kFull &&
          CountFields(field, end) == 24) {
        wholeRecord = true;
      }
      if (!wholeRecord || row == 4) {
        // A value past the row's last is found before it is read.
        std::string_view rest(field, static_cast<std::size_t>(end - field));
        Fail(FailureCode::kIndexOutOfRange,
             QuoteText(NextField(rest)) +
                 (matrix == MatrixFormat::kFull
                      ? std::string(" would begin a fifth pair; a matrix row holds four")
                      : " is one value too many; " + RowDescription(matrix, row) + " holds " +
                            Values(ValuesOnRow(matrix, row))));
      }
      ++row;
      values = 0;
    }
    const int column = FirstColumn(matrix, row) + values / 2;
    double& cell = state.record.table.cell[row][column][std::size_t(values % 2 + 1)];
    ++values;
    if (!kEveryCell && !CellReachesSdd21(state.settings, row, column)) {
      const NumberShape shape = CheckNumberField(p, end);
      if (shape == NumberShape::kSmall) {
        cell = 0;
        continue;
      }
      if (shape == NumberShape::kNotANumber) {
        FailBadNumber(NumberStatus::kNotANumber,
                      std::string_view(field, static_cast<std::size_t>(p - field)));
      }
      p = field;
    }
    const NumberResult number = ReadNumberField(p, end);
    if (number.status != NumberStatus::kOk) {
      FailBadNumber(number.status, std::string_view(field, static_cast<std::size_t>(p - field)));
    }
    cell = number.value;
  }
  if (values < ValuesOnRow(matrix, row)) {
    Fail(FailureCode::kTooFewValues, "line " + std::to_string(row) + " of a record holds " +
                                         Values(values) + "; " + RowDescription(matrix, row) +
                                         " needs " + std::to_string(ValuesOnRow(matrix, row)));
  }
  return EndRow(state, row);
}

}  // namespace

bool FeedDataLine(ReaderState& state, std::string_view line) { return FeedLine<true>(state, line); }

bool FeedDataLineForSdd21(ReaderState& state, std::string_view line) {
  return FeedLine<false>(state, line);
}

std::string IncompleteRecordDetail(const ReaderState& state) {
  const MatrixFormat matrix = state.settings.matrix;
  const int ports = state.settings.ports;
  int read = state.record.valuesInRow;
  int total = 0;
  for (int row = 1; row <= ports; ++row) {
    if (row < state.record.lineInRecord) read += ValuesOnRow(matrix, row, ports);
    total += ValuesOnRow(matrix, row, ports);
  }
  return "the input ends after " + std::to_string(read) + " of the " + std::to_string(total) +
         " values of the record that begins here; " + RecordDescription(matrix, ports);
}

}  // namespace tarnwick
