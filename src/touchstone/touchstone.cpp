#include "touchstone/touchstone.h"

#include <charconv>
#include <cstring>
#include <system_error>
#include <utility>

#include "decimal/field.h"
#include "decimal/number.h"
#include "failure/failure.h"
#include "platform/find_byte.h"

namespace tarnwick {
namespace {

// Cuts the next field from `rest`; returns an empty view when no field is left.
std::string_view NextField(std::string_view& rest) {
  std::size_t begin = 0;
  while (begin < rest.size() && IsSeparator(rest[begin])) ++begin;
  std::size_t end = begin;
  while (end < rest.size() && !IsSeparator(rest[end])) ++end;
  const std::string_view field = rest.substr(begin, end - begin);
  rest.remove_prefix(end);
  return field;
}

[[noreturn]] void Fail(FailureCode code, std::string detail) {
  throw RunFailure{code, std::move(detail), {}};
}

// Fails on `field`, which ReadNumber gave `status`; `what` names it where it is not a value.
[[noreturn]] void ReportBadValue(NumberStatus status, std::string_view field,
                                 std::string_view what = {}) {
  const std::string named = std::string(what) + QuoteText(field);
  if (status == NumberStatus::kOverflow) {
    Fail(FailureCode::kOverflow, named + " is beyond the double range");
  }
  Fail(FailureCode::kTypeMismatch, named + " is not a number");
}

}  // namespace

bool EqualsLowerCase(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

std::string_view LineContent(std::string_view line) {
  if (!line.empty() && line.front() == '#') line.remove_prefix(1);
  const std::size_t comment = line.find('!');
  return comment == std::string_view::npos ? line : line.substr(0, comment);
}

namespace {

// Whether `field` spells a value that is no number: "nan", "inf" or "infinity", in any case
// and with an optional sign.
bool IsNonFinite(std::string_view field) {
  if (!field.empty() && (field.front() == '+' || field.front() == '-')) field.remove_prefix(1);
  return EqualsLowerCase(field, "nan") || EqualsLowerCase(field, "inf") ||
         EqualsLowerCase(field, "infinity");
}

bool IsKeywordLine(std::string_view line) {
  std::size_t first = 0;
  while (first < line.size() && IsSeparator(line[first])) ++first;
  return first < line.size() && line[first] == '[';
}

}  // namespace

LineKind ClassifyLine(std::string_view line) {
  if (!line.empty() && line.front() == '#') return LineKind::kOptionLine;
  if (IsKeywordLine(line)) return LineKind::kKeywordLine;
  std::string_view content = LineContent(line);
  if (content.find('.') != std::string_view::npos) return LineKind::kDataLine;
  const std::string_view first = NextField(content);
  if (first.empty()) return LineKind::kSkippedLine;
  if (ReadNumber(first).status != NumberStatus::kNotANumber || IsNonFinite(first)) {
    return LineKind::kDataLine;
  }
  return LineKind::kForeignLine;
}

LineKind ClassifyLineInState(const ReaderState& state, std::string_view line) {
  if (state.dataEnded) return LineKind::kSkippedLine;
  const LineKind kind = ClassifyLine(line);
  if (state.inInformation) {
    return kind == LineKind::kKeywordLine ? kind : LineKind::kSkippedLine;
  }
  if (state.referencesRead >= 0 && kind != LineKind::kSkippedLine) return LineKind::kKeywordLine;
  return kind;
}

void CheckFirstLine(std::string_view line) {
  const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  bool utf16 = line.substr(0, 2) == "\xFF\xFE" || line.substr(0, 2) == "\xFE\xFF";
  for (std::size_t i = 1; !utf16 && i + 1 < line.size(); ++i) {
    utf16 = line[i] == '\0' && isLetter(line[i - 1]) && isLetter(line[i + 1]);
  }
  if (utf16) {
    Fail(FailureCode::kUnsupportedFile,
         "the file is UTF-16 text; save it as ASCII or UTF-8 and convert it again");
  }
}

namespace {

// The multiplier of a unit word; `otherwise` for any other word.
double UnitMultiplier(std::string_view unit, double otherwise) {
  if (EqualsLowerCase(unit, "hz")) return 1;
  if (EqualsLowerCase(unit, "khz")) return 1e3;
  if (EqualsLowerCase(unit, "mhz")) return 1e6;
  if (EqualsLowerCase(unit, "ghz")) return 1e9;
  return otherwise;
}

bool IsParameterLetter(std::string_view word) {
  for (const char* letter : {"s", "y", "z", "h", "g"}) {
    if (EqualsLowerCase(word, letter)) return true;
  }
  return false;
}

bool IsFormatWord(std::string_view word) {
  return EqualsLowerCase(word, "ma") || EqualsLowerCase(word, "db") || EqualsLowerCase(word, "ri");
}

void RequireSParameters(std::string_view parameter) {
  if (!EqualsLowerCase(parameter, "s")) {
    Fail(FailureCode::kNotSParameters, "the option line names " + QuoteText(parameter) +
                                           " data; only S-parameters can be converted");
  }
}

void SetOptions(ReaderState& state, double multiplier, std::string_view format) {
  state.dataFormat.assign(format);
  state.hasOptionLine = true;
  state.frequencyMultiplier = multiplier;
}

// Reads an option line of known words only, in any order; false, having changed nothing, for
// any other line.
bool ApplyOptionsByValue(ReaderState& state, std::string_view rest) {
  std::string_view unit, parameter, format;
  bool resistance = false;
  for (std::string_view word = NextField(rest); !word.empty(); word = NextField(rest)) {
    std::string_view* slot = nullptr;
    if (UnitMultiplier(word, 0) != 0) {
      slot = &unit;
    } else if (IsParameterLetter(word)) {
      slot = &parameter;
    } else if (IsFormatWord(word)) {
      slot = &format;
    } else if (EqualsLowerCase(word, "r") && !resistance) {
      resistance = true;
      if (ReadNumber(NextField(rest)).status != NumberStatus::kOk) return false;
      continue;
    } else {
      return false;
    }
    if (!slot->empty()) return false;
    *slot = word;
  }
  if (!parameter.empty()) RequireSParameters(parameter);
  // What the line leaves out takes the format's defaults.
  SetOptions(state, unit.empty() ? 1e9 : UnitMultiplier(unit, 1), format.empty() ? "MA" : format);
  return true;
}

}  // namespace

void ApplyOptionLine(ReaderState& state, std::string_view line) {
  std::string_view rest = LineContent(line);
  if (ApplyOptionsByValue(state, rest)) return;
  const std::string_view unit = NextField(rest);
  const std::string_view kind = NextField(rest);
  const std::string_view format = NextField(rest);
  if (format.empty()) {
    Fail(FailureCode::kIndexOutOfRange, "option line " + QuoteText(line.substr(0, line.find('!'))) +
                                            " needs a unit, a parameter kind and a format");
  }
  RequireSParameters(kind);
  // An unknown unit counts as hertz.
  SetOptions(state, UnitMultiplier(unit, 1), format);
}

namespace {

// The keyword of a keyword line, with its runs of spaces and tabs as one space, and the content
// after its "]". Keywords are compared without regard to case.
struct Keyword {
  std::string name;
  std::string_view argument;
};

Keyword ReadKeyword(std::string_view line) {
  std::string_view content = LineContent(line);
  content.remove_prefix(content.find('[') + 1);
  const std::size_t close = content.find(']');
  Keyword keyword;
  if (close != std::string_view::npos) keyword.argument = content.substr(close + 1);
  std::string_view inside = content.substr(0, close);
  for (std::string_view word = NextField(inside); !word.empty(); word = NextField(inside)) {
    if (!keyword.name.empty()) keyword.name += ' ';
    keyword.name += word;
  }
  return keyword;
}

[[noreturn]] void FailUnsupported(std::string detail) {
  Fail(FailureCode::kUnsupportedFile, std::move(detail));
}

// The first field of a keyword's argument as a count.
std::int64_t ReadCount(std::string_view argument, std::string_view keyword) {
  const std::string_view field = NextField(argument);
  std::int64_t count = -1;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), count);
  if (field.empty() || error != std::errc() || end != field.data() + field.size() || count < 0) {
    Fail(FailureCode::kTypeMismatch,
         "[" + std::string(keyword) + "] " + QuoteText(field) + " is not a count");
  }
  return count;
}

constexpr int kPorts = 4;

// Reads reference values from `rest` until four are read; then all four must be equal.
void ReadReferences(ReaderState& state, std::string_view rest) {
  for (std::string_view field = NextField(rest); !field.empty(); field = NextField(rest)) {
    if (state.referencesRead == kPorts) {
      Fail(FailureCode::kIndexOutOfRange,
           QuoteText(field) + " is a fifth [Reference] value; a four-port file has four");
    }
    const NumberResult number = ReadNumber(field);
    if (number.status != NumberStatus::kOk) ReportBadValue(number.status, field);
    state.references[state.referencesRead++] = number.value;
  }
  if (state.referencesRead < kPorts) return;
  const double* const r = state.references;
  if (r[0] != r[1] || r[0] != r[2] || r[0] != r[3]) {
    std::string values;
    for (int i = 0; i < kPorts; ++i) {
      char text[32];
      const auto written = std::to_chars(text, text + sizeof text, r[i]);
      values.append(i == 0 ? "" : ", ").append(text, written.ptr);
    }
    FailUnsupported("the ports' reference impedances differ (" + values +
                    " ohms); (S21 - S41 - S23 + S43) / 2 is the differential insertion loss "
                    "only when all four ports share one reference impedance");
  }
  state.referencesRead = -1;
}

void ApplyKeyword(ReaderState& state, const Keyword& keyword) {
  const auto is = [&](std::string_view lower) { return EqualsLowerCase(keyword.name, lower); };
  if (state.inInformation) {
    if (is("end information")) state.inInformation = false;
    return;
  }
  std::string_view argument = keyword.argument;
  if (is("version")) {
    const std::string_view version = NextField(argument);
    if (version != "2.0" && version != "2.1") {
      FailUnsupported("Touchstone version " + QuoteText(version) +
                      " cannot be read; versions 1, 2.0 and 2.1 can");
    }
  } else if (is("number of ports")) {
    const std::int64_t ports = ReadCount(argument, "Number of Ports");
    if (ports != kPorts) {
      FailUnsupported("the file describes " + std::to_string(ports) +
                      " ports; only four-port files can be converted");
    }
  } else if (is("number of frequencies")) {
    state.expectedRecords = ReadCount(argument, "Number of Frequencies");
  } else if (is("reference")) {
    state.referencesRead = 0;
    ReadReferences(state, argument);
  } else if (is("matrix format")) {
    const std::string_view format = NextField(argument);
    MatrixFormat matrix = MatrixFormat::kFull;
    if (EqualsLowerCase(format, "full")) {
      matrix = MatrixFormat::kFull;
    } else if (EqualsLowerCase(format, "lower")) {
      matrix = MatrixFormat::kLower;
    } else if (EqualsLowerCase(format, "upper")) {
      matrix = MatrixFormat::kUpper;
    } else {
      FailUnsupported("matrix format " + QuoteText(format) + " is not Full, Lower or Upper");
    }
    // Which elements a record's rows hold, and so which of them SDD21 reads, is settled by the
    // layout its first line was read in: another layout halfway would mix the two.
    if (matrix != state.matrixFormat && state.lineInRecord != 1) {
      const std::string linesRead = std::to_string(state.lineInRecord - 1);
      Fail(FailureCode::kTooFewValues, "[Matrix Format] changes after " + linesRead +
                                           " of the 4 lines of a record; it must come before "
                                           "the data");
    }
    state.matrixFormat = matrix;
  } else if (is("mixed-mode order")) {
    FailUnsupported(
        "the file holds mixed-mode parameters already; only single-ended S-parameters can be "
        "converted");
  } else if (is("begin information")) {
    state.inInformation = true;
  } else if (is("noise data") || is("end")) {
    state.dataEnded = true;
  }
  // [Network Data] only marks where the data begin; no other keyword says anything that SDD21
  // depends on.
}

}  // namespace

void ApplyKeywordLine(ReaderState& state, std::string_view line) {
  if (state.referencesRead >= 0) {
    const LineKind kind = ClassifyLine(line);
    if (kind == LineKind::kKeywordLine || kind == LineKind::kOptionLine) {
      Fail(FailureCode::kTooFewValues, "[Reference] holds " + std::to_string(state.referencesRead) +
                                           (state.referencesRead == 1 ? " value" : " values") +
                                           " before this line; a four-port file needs 4");
    }
    ReadReferences(state, LineContent(line));
  } else {
    ApplyKeyword(state, ReadKeyword(line));
  }
  state.plainLinesAreData = state.matrixFormat == MatrixFormat::kFull && !state.inInformation &&
                            !state.dataEnded && state.referencesRead < 0;
}

namespace {

// S21, S41, S23 and S43, the elements SDD21 reads, stand on lines 2 and 4, in pairs 1 and 3.
constexpr bool LineReachesSdd21(int row) { return row == 2 || row == 4; }
constexpr bool PairReachesSdd21(int pair) { return pair == 1 || pair == 3; }

// Whether SDD21 reads element (row, column) of a record held as `matrix`: in a triangle, the
// twin of an element left out stands in for it.
bool ReachesSdd21(MatrixFormat matrix, int row, int column) {
  switch (matrix) {
    case MatrixFormat::kFull:
      break;
    case MatrixFormat::kLower:  // S32 for S23
      return (row == 2 && column == 1) || (row == 4 && column == 1) || (row == 3 && column == 2) ||
             (row == 4 && column == 3);
    case MatrixFormat::kUpper:  // S12, S14 and S34 for S21, S41 and S43
      return (row == 1 && column == 2) || (row == 1 && column == 4) || (row == 2 && column == 3) ||
             (row == 3 && column == 4);
  }
  return LineReachesSdd21(row) && PairReachesSdd21(column);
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

// Completes a triangle's record: the elements SDD21 reads that the file leaves out are their
// twins, and the others left out are 0, so that no stale value can fail.
void CompleteTriangle(SParamTable& table, MatrixFormat matrix) {
  auto& cell = table.cell;
  const auto copy = [&](int row, int column, int fromRow, int fromColumn) {
    cell[row][column][1] = cell[fromRow][fromColumn][1];
    cell[row][column][2] = cell[fromRow][fromColumn][2];
  };
  for (int row = 1; row <= 4; ++row) {
    for (int column = 1; column <= 4; ++column) {
      const bool held = matrix == MatrixFormat::kLower ? column <= row : column >= row;
      if (!held) cell[row][column][1] = cell[row][column][2] = 0;
    }
  }
  if (matrix == MatrixFormat::kLower) {
    copy(2, 3, 3, 2);
  } else {
    copy(2, 1, 1, 2);
    copy(4, 1, 1, 4);
    copy(4, 3, 3, 4);
  }
}

// One reader for both entry points; kEveryCell says whether the cells that SDD21 never reads
// are converted too, or only checked.
template <bool kEveryCell>
bool FeedLine(ReaderState& state, std::string_view line) {
  const std::string_view content = LineContent(line);
  const char* p = content.data();
  const char* const end = p + content.size();
  const MatrixFormat matrix = state.matrixFormat;
  int row = state.lineInRecord;
  bool frequencyTaken = row != 1;
  bool wholeRecord = false;
  int values = 0;  // on the row being read
  for (;;) {
    while (p != end && IsSeparator(*p)) ++p;
    if (p == end) break;
    const char* const field = p;
    if (!frequencyTaken) {
      const NumberResult frequency = ReadNumberField(p, end);
      state.frequencyText.assign(field, p);
      if (frequency.status != NumberStatus::kOk) {
        ReportBadValue(frequency.status, state.frequencyText, "frequency ");
      }
      state.frequency = frequency;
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
    double& cell = state.table.cell[row][column][values % 2 + 1];
    ++values;
    if (!kEveryCell && !ReachesSdd21(matrix, row, column)) {
      // Below a thousand no angle product or power can overflow, so the value cannot change
      // the result or any failure: it is checked, and the cell holds 0.
      const NumberShape shape = CheckNumberField(p, end);
      if (shape == NumberShape::kBelowThousand) {
        cell = 0;
        continue;
      }
      if (shape == NumberShape::kNotANumber) {
        ReportBadValue(NumberStatus::kNotANumber,
                       std::string_view(field, static_cast<std::size_t>(p - field)));
      }
      p = field;
    }
    const NumberResult number = ReadNumberField(p, end);
    if (number.status != NumberStatus::kOk) {
      ReportBadValue(number.status, std::string_view(field, static_cast<std::size_t>(p - field)));
    }
    cell = number.value;
  }
  if (values < ValuesOnRow(matrix, row)) {
    Fail(FailureCode::kTooFewValues, "line " + std::to_string(row) + " of a record holds " +
                                         Values(values) + "; " + RowDescription(matrix, row) +
                                         " needs " + std::to_string(ValuesOnRow(matrix, row)));
  }
  if (row != 4) {
    state.lineInRecord = row + 1;
    return false;
  }
  if (matrix != MatrixFormat::kFull) CompleteTriangle(state.table, matrix);
  state.lineInRecord = 1;
  ++state.records;
  return true;
}

// Value kValue (0-7) of a plain line into `cells`, its row of the table; false when it makes
// the line not plain. kLineReachesSdd21 for the lines whose values SDD21 reads in some pairs;
// those are converted, and every other value is only checked where it is small.
template <bool kLineReachesSdd21, int kValue>
[[gnu::always_inline]] inline bool FeedPlainValue(double (&cells)[5][3], const char*& p,
                                                  field::Text<true> text) {
  while (IsSeparator(*p)) ++p;
  if (p == text.end) return false;
  constexpr int kPair = kValue / 2 + 1;
  double& cell = cells[kPair][kValue % 2 + 1];
  if constexpr (!kLineReachesSdd21 || !PairReachesSdd21(kPair)) {
    const char* const field = p;
    const NumberShape shape = field::CheckField(p, text);
    if (shape == NumberShape::kBelowThousand) {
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

// The eight values of a plain line, and nothing after them but a comment. Each value has code of
// its own, so that every branch learns the written form of its own column.
template <bool kLineReachesSdd21, int... kValues>
[[gnu::always_inline]] inline bool FeedPlainValues(double (&cells)[5][3], const char*& p,
                                                   field::Text<true> text,
                                                   std::integer_sequence<int, kValues...>) {
  if (!(FeedPlainValue<kLineReachesSdd21, kValues>(cells, p, text) && ...)) return false;
  while (IsSeparator(*p)) ++p;
  // A comment may follow the values; a CR in it would end a line of its own.
  return p == text.end || (*p == '!' && FindByte(p, text.end, '\r') == nullptr);
}

}  // namespace

PlainLine FeedPlainDataLine(ReaderState& state, const char* p, const char* const end) {
  if (!state.plainLinesAreData) return PlainLine::kNotPlain;
  const field::Text<true> text{end};
  const int row = state.lineInRecord;
  while (IsSeparator(*p)) ++p;
  const char* const frequency = p;
  NumberResult frequencyValue{};
  if (row == 1) {
    // A number first makes the line a data line, whatever follows it; one out of range is left
    // to the general reader to report.
    frequencyValue = field::ReadField(p, text);
    if (frequencyValue.status != NumberStatus::kOk) return PlainLine::kNotPlain;
  }
  const char* const frequencyEnd = p;
  constexpr auto kValues = std::make_integer_sequence<int, 8>{};
  const bool plain = LineReachesSdd21(row)
                         ? FeedPlainValues<true>(state.table.cell[row], p, text, kValues)
                         : FeedPlainValues<false>(state.table.cell[row], p, text, kValues);
  if (!plain) return PlainLine::kNotPlain;
  if (row == 1) {
    state.frequencyText.assign(frequency, frequencyEnd);
    state.frequency = frequencyValue;
  }
  if (row != 4) {
    state.lineInRecord = row + 1;
    return PlainLine::kFed;
  }
  state.lineInRecord = 1;
  ++state.records;
  return PlainLine::kCompletedRecord;
}

bool FeedDataLine(ReaderState& state, std::string_view line) { return FeedLine<true>(state, line); }

bool FeedDataLineForSdd21(ReaderState& state, std::string_view line) {
  return FeedLine<false>(state, line);
}

}  // namespace tarnwick
