#include "touchstone/touchstone.h"

#include <cstring>
#include <utility>

#include "failure/failure.h"
#include "touchstone/field.h"
#include "touchstone/number.h"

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

[[noreturn]] void ReportBadValue(NumberStatus status, std::string_view field) {
  if (status == NumberStatus::kOverflow) {
    Fail(FailureCode::kOverflow, QuoteText(field) + " is beyond the double range");
  }
  Fail(FailureCode::kTypeMismatch, QuoteText(field) + " is not a number");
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

LineKind ClassifyLine(std::string_view line) {
  if (!line.empty() && line.front() == '#') return LineKind::kOptionLine;
  std::string_view content = LineContent(line);
  if (content.find('.') != std::string_view::npos) return LineKind::kDataLine;
  const std::string_view first = NextField(content);
  if (first.empty()) return LineKind::kSkippedLine;
  return ReadNumber(first).status == NumberStatus::kNotANumber ? LineKind::kSkippedLine
                                                               : LineKind::kDataLine;
}

void ApplyOptionLine(ReaderState& state, std::string_view line) {
  std::string_view rest = LineContent(line);
  const std::string_view unit = NextField(rest);
  const std::string_view kind = NextField(rest);
  const std::string_view format = NextField(rest);
  if (format.empty()) {
    Fail(FailureCode::kIndexOutOfRange,
         "option line " + QuoteText(line) + " needs a unit, a parameter kind and a format");
  }
  if (!EqualsLowerCase(kind, "s")) {
    Fail(FailureCode::kNotSParameters,
         "the option line names " + QuoteText(kind) + " data; only S-parameters can be converted");
  }
  state.dataFormat.assign(format);
  state.hasOptionLine = true;
  state.frequencyMultiplier = 1;
  if (EqualsLowerCase(unit, "khz")) state.frequencyMultiplier = 1e3;
  if (EqualsLowerCase(unit, "mhz")) state.frequencyMultiplier = 1e6;
  if (EqualsLowerCase(unit, "ghz")) state.frequencyMultiplier = 1e9;
}

namespace {

// S21, S41, S23 and S43, the elements SDD21 reads, stand on lines 2 and 4, in pairs 1 and 3.
constexpr bool LineReachesSdd21(int row) { return row == 2 || row == 4; }
constexpr bool PairReachesSdd21(int pair) { return pair == 1 || pair == 3; }

// One reader for both entry points; kEveryCell says whether the cells that SDD21 never reads
// are converted too, or only checked.
template <bool kEveryCell>
bool FeedLine(ReaderState& state, std::string_view line) {
  const std::string_view content = LineContent(line);
  const char* p = content.data();
  const char* const end = p + content.size();
  const int row = state.lineInRecord;
  bool frequencyTaken = row != 1;
  int values = 0;
  for (;;) {
    while (p != end && IsSeparator(*p)) ++p;
    if (p == end) break;
    const char* const field = p;
    if (!frequencyTaken) {
      while (p != end && !IsSeparator(*p)) ++p;
      state.frequencyText.assign(field, p);
      state.frequencyRead = false;
      frequencyTaken = true;
      continue;
    }
    // A ninth value would begin a fifth pair; that is found before the value is read.
    if (values == 8) {
      std::string_view rest(field, static_cast<std::size_t>(end - field));
      Fail(FailureCode::kIndexOutOfRange,
           QuoteText(NextField(rest)) + " would begin a fifth pair; a matrix row holds four");
    }
    const int pair = values / 2 + 1;
    double& cell = state.table.cell[row][pair][values % 2 + 1];
    ++values;
    const bool reachesSdd21 = LineReachesSdd21(row) && PairReachesSdd21(pair);
    if (!kEveryCell && !reachesSdd21) {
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
  if (values < 8) {
    Fail(FailureCode::kTooFewValues, "line " + std::to_string(row) + " of a record holds " +
                                         std::to_string(values) + " values; a matrix row needs 8");
  }
  state.lineInRecord = row == 4 ? 1 : row + 1;
  return row == 4;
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
  return p == text.end ||
         (*p == '!' && std::memchr(p, '\r', static_cast<std::size_t>(text.end - p)) == nullptr);
}

}  // namespace

PlainLine FeedPlainDataLine(ReaderState& state, const char* p, const char* const end) {
  const field::Text<true> text{end};
  const int row = state.lineInRecord;
  while (IsSeparator(*p)) ++p;
  const char* const frequency = p;
  NumberResult frequencyValue{};
  if (row == 1) {
    // A number first makes the line a data line, whatever follows it. Read here, it need not
    // be read again when the row is written.
    frequencyValue = field::ReadField(p, text);
    if (frequencyValue.status == NumberStatus::kNotANumber) return PlainLine::kNotPlain;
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
    state.frequencyRead = true;
  }
  state.lineInRecord = row == 4 ? 1 : row + 1;
  return row == 4 ? PlainLine::kCompletedRecord : PlainLine::kFed;
}

bool FeedDataLine(ReaderState& state, std::string_view line) { return FeedLine<true>(state, line); }

bool FeedDataLineForSdd21(ReaderState& state, std::string_view line) {
  return FeedLine<false>(state, line);
}

}  // namespace tarnwick
