#include "touchstone/data_line.h"

#include <string>

#include "decimal/number.h"
#include "failure/failure.h"
#include "mixedmode/sdd21.h"
#include "touchstone/line_kinds.h"

namespace tarnwick {
namespace {

// A value that SDD21 never reads goes unconverted where it is surely small: it is then harmless.
static_assert(kSmallBelow <= kHarmlessBelow,
              "a value that CheckNumberField calls small is harmless");

[[noreturn]] void Fail(FailureCode code, std::string detail) {
  throw RunFailure{code, std::move(detail), {}};
}

// The first column that row `row` holds, and how many values it holds.
int FirstColumn(MatrixFormat matrix, int row) { return matrix == MatrixFormat::kUpper ? row : 1; }
int ValuesOnRow(MatrixFormat matrix, int row) {
  switch (matrix) {
    case MatrixFormat::kFull:
      break;
    case MatrixFormat::kLower:
      return 2 * row;
    case MatrixFormat::kUpper:
      return 2 * (5 - row);
  }
  return 8;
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

// One reader for both entry points; kEveryCell says whether the cells that SDD21 never reads
// are converted too, or only checked.
template <bool kEveryCell>
bool FeedLine(ReaderState& state, std::string_view line) {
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
      const NumberResult frequency = ReadNumberField(p, end);
      const std::string_view text(field, static_cast<std::size_t>(p - field));
      if (frequency.status != NumberStatus::kOk)
        FailBadNumber(frequency.status, text, "frequency ");
      TakeFrequency(state, text, frequency);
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
    double& cell = state.record.table.cell[row][column][values % 2 + 1];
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

}  // namespace tarnwick
