#include "touchstone/plain_line.h"

#include <algorithm>
#include <array>
#include <utility>

#include "decimal/field.h"
#include "text/fields.h"
#include "text/find_byte.h"

namespace tarnwick {
namespace {

// Value kValue (0-7) of a plain line into `cells`, its row of the table; false when it makes
// the line not plain. Bit c - 1 of kConverted says whether a term reads the values of pair c;
// those are converted, and every other value is only checked where it is small.
template <unsigned kConverted, int kValue>
[[gnu::always_inline]] inline bool FeedPlainValue(TableCell* cells, const char*& p,
                                                  field::Text<true> text) {
  while (IsSeparator(*p)) ++p;
  if (p == text.end) return false;
  constexpr int kPair = kValue / 2 + 1;
  double& cell = cells[kPair][kValue % 2 + 1];
  if constexpr (((kConverted >> (kPair - 1)) & 1) == 0) {
    const char* const field = p;
    const NumberShape shape = field::CheckField(p, text);
    if (shape == NumberShape::kSmall) {
      cell = 0;
      return true;
    }
    if (shape == NumberShape::kNotANumber) return false;
    p = field;
  }
  const NumberResult number = field::ReadField(p, text);
  cell = number.value;
  return number.status == NumberStatus::kOk;
}

// The eight values of a row of a plain line. Each value has code of its own, so that every
// branch learns the written form of its own column.
template <unsigned kConverted, int... kValues>
[[gnu::always_inline]] inline bool FeedPlainValues(TableCell* cells, const char*& p,
                                                   field::Text<true> text,
                                                   std::integer_sequence<int, kValues...>) {
  return (FeedPlainValue<kConverted, kValues>(cells, p, text) && ...);
}

// The row at `p`; where it ends, or nullptr when it makes the line not plain. One copy for each
// set of converted pairs, called by every row of a point on four lines or on one: in line, the
// rows' copies took more than the instruction cache holds. A pairing uses two of them, one for
// the rows that hold elements the terms read and one for the rows that hold none.
template <unsigned kConverted>
[[gnu::noinline]] const char* FeedPlainRow(TableCell* cells, const char* p,
                                           field::Text<true> text) {
  return FeedPlainValues<kConverted>(cells, p, text, std::make_integer_sequence<int, 8>{})
             ? p
             : nullptr;
}

using PlainRowReader = const char* (*)(TableCell*, const char*, field::Text<true>);

template <unsigned... kConverted>
constexpr std::array<PlainRowReader, sizeof...(kConverted)> RowReaders(
    std::integer_sequence<unsigned, kConverted...>) {
  return {&FeedPlainRow<kConverted>...};
}

// The reader of a row for each set of converted pairs, Pairing::convertedColumns.
constexpr auto kRowReaders = RowReaders(std::make_integer_sequence<unsigned, 16>{});

// The row of `row`, moving `p` on; false when the row makes the line not plain.
[[gnu::always_inline]] inline bool TakePlainRow(const Pairing& pairing, int row, TableCell* cells,
                                                const char*& p, field::Text<true> text) {
  const char* const rowEnd = kRowReaders[pairing.convertedColumns[row][0] & 15](cells, p, text);
  if (rowEnd == nullptr) return false;
  p = rowEnd;
  return true;
}

// Whether nothing but separators and perhaps a comment follows `p`; moves `p` past the
// separators. A CR in the comment would end a line of its own.
[[gnu::always_inline]] inline bool AtLineEnd(const char*& p, field::Text<true> text) {
  while (IsSeparator(*p)) ++p;
  return p == text.end || (*p == '!' && FindByte(p, text.end, '\r') == nullptr);
}

// A plain line of a file of other than four ports, in the full matrix: its values as
// FeedDataLineForSdd21 stores them; kNotPlain for any line that reader would fail on or that is
// not only numbers. Rows are long, so one loop reads them all, and a value of a row that holds
// none of the table's ports is only checked. Only the regular layout is plain: every row begins
// a line, and every line holds as many values as the record's first after its frequency, or
// the rest of its row. Lines of a row look alike, and a guess of a record's start taken from
// one of them fails at its second line: the search for runs finds the records' own starts.
PlainLine FeedPlainWideLine(ReaderState& state, const char* p, field::Text<true> text) {
  const LineSettings& settings = state.settings;
  const Pairing& pairing = settings.pairing;
  const int ports = settings.ports;
  const int rowValues = 2 * ports;
  RecordInProgress& record = state.record;
  // A table of more ports than it holds grows before any is stored.
  HoldTablePorts(record.table, pairing.tablePorts);
  int row = record.lineInRecord;
  int values = record.valuesInRow;
  const bool frequencyFirst = AtRecordStart(record);
  std::string_view frequency;
  NumberResult frequencyValue{};
  if (frequencyFirst) {
    while (IsSeparator(*p)) ++p;
    const char* const first = p;
    frequencyValue = field::ReadField(p, text);
    if (frequencyValue.status != NumberStatus::kOk) return PlainLine::kNotPlain;
    frequency = std::string_view(first, static_cast<std::size_t>(p - first));
  }
  const int rowSlot = pairing.slotOfPort[std::size_t(row)];
  TableCell* const rowCells = record.table.Row(rowSlot);
  const int firstValue = values;
  for (;;) {
    while (IsSeparator(*p)) ++p;
    if (p == text.end) break;
    if (*p == '!') {
      // A CR in the comment would end a line of its own.
      if (FindByte(p, text.end, '\r') != nullptr) return PlainLine::kNotPlain;
      break;
    }
    if (values == rowValues) return PlainLine::kNotPlain;
    const int column = values / 2 + 1;
    const int component = values % 2 + 1;
    ++values;
    const int columnSlot = rowSlot != 0 ? pairing.slotOfPort[std::size_t(column)] : 0;
    const bool stored = columnSlot != 0;
    if (!stored || !ReadsElement(pairing, rowSlot, columnSlot)) {
      const char* const field = p;
      const NumberShape shape = field::CheckField(p, text);
      if (shape == NumberShape::kSmall) {
        if (stored) rowCells[columnSlot][std::size_t(component)] = 0;
        continue;
      }
      if (shape == NumberShape::kNotANumber) return PlainLine::kNotPlain;
      p = field;
    }
    const NumberResult number = field::ReadField(p, text);
    if (number.status != NumberStatus::kOk) return PlainLine::kNotPlain;
    if (stored) rowCells[columnSlot][std::size_t(component)] = number.value;
  }
  const int lineValues = values - firstValue;
  // A line of no value is a blank or a comment, never plain.
  if (lineValues == 0) return PlainLine::kNotPlain;
  if (frequencyFirst) {
    TakeFrequency(state, frequency, frequencyValue);
    record.valuesPerLine = lineValues;
  } else if (lineValues != std::min(record.valuesPerLine, rowValues - firstValue)) {
    return PlainLine::kNotPlain;
  }
  if (values == rowValues) {
    if (row == ports) {
      EndRecord(state);
      return PlainLine::kCompletedRecord;
    }
    ++row;
    values = 0;
  }
  record.lineInRecord = row;
  record.valuesInRow = values;
  record.frequencyTaken = true;
  return PlainLine::kFed;
}

}  // namespace

PlainLine FeedPlainDataLine(ReaderState& state, const char* p, const char* const end) {
  if (!state.settings.plainLinesAreData || state.settings.matrix != MatrixFormat::kFull) {
    return PlainLine::kNotPlain;
  }
  if (state.settings.ports != 4) return FeedPlainWideLine(state, p, field::Text<true>{end});
  const field::Text<true> text{end};
  SParamTable& table = state.record.table;
  const int row = state.record.lineInRecord;
  const Pairing& pairing = state.settings.pairing;
  if (row != 1) {
    if (!TakePlainRow(pairing, row, table.cell[row], p, text) || !AtLineEnd(p, text)) {
      return PlainLine::kNotPlain;
    }
    return EndRow(state, row) ? PlainLine::kCompletedRecord : PlainLine::kFed;
  }
  while (IsSeparator(*p)) ++p;
  const char* const frequency = p;
  // A number first makes the line a data line, whatever follows it; one out of range is left to
  // the general reader to report.
  const NumberResult frequencyValue = field::ReadField(p, text);
  if (frequencyValue.status != NumberStatus::kOk) return PlainLine::kNotPlain;
  const std::string_view frequencyText(frequency, static_cast<std::size_t>(p - frequency));
  if (!TakePlainRow(pairing, 1, table.cell[1], p, text)) return PlainLine::kNotPlain;
  int lastRow = 1;
  if (!AtLineEnd(p, text)) {
    // More values after the first row's: the whole record on one line, rows 2 to 4 after it.
    if (!TakePlainRow(pairing, 2, table.cell[2], p, text) ||
        !TakePlainRow(pairing, 3, table.cell[3], p, text) ||
        !TakePlainRow(pairing, 4, table.cell[4], p, text) || !AtLineEnd(p, text)) {
      return PlainLine::kNotPlain;
    }
    lastRow = 4;
  }
  TakeFrequency(state, frequencyText, frequencyValue);
  return EndRow(state, lastRow) ? PlainLine::kCompletedRecord : PlainLine::kFed;
}

}  // namespace tarnwick
