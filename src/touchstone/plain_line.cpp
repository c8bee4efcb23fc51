#include "touchstone/plain_line.h"

#include <utility>

#include "decimal/field.h"
#include "mixedmode/sdd21.h"
#include "text/fields.h"
#include "text/find_byte.h"

namespace tarnwick {
namespace {

// A plain line's code is made once for rows 2 and 4, which hold the elements SDD21 reads in the
// same pairs, and once for rows 1 and 3, which hold none.
constexpr bool PairReachesSdd21(int pair) { return IsSdd21Element(2, pair); }
static_assert(IsSdd21Element(2, 1) == IsSdd21Element(4, 1) &&
              IsSdd21Element(2, 3) == IsSdd21Element(4, 3) && !IsSdd21Element(1, 1) &&
              !IsSdd21Element(1, 3) && !IsSdd21Element(3, 1) && !IsSdd21Element(3, 3));
constexpr bool RowReachesSdd21(int row) { return row == 2 || row == 4; }

// Value kValue (0-7) of a plain line into `cells`, its row of the table; false when it makes
// the line not plain. kSdd21Row for the rows whose values SDD21 reads in some pairs; those are
// converted, and every other value is only checked where it is small.
template <bool kSdd21Row, int kValue>
[[gnu::always_inline]] inline bool FeedPlainValue(double (&cells)[5][3], const char*& p,
                                                  field::Text<true> text) {
  while (IsSeparator(*p)) ++p;
  if (p == text.end) return false;
  constexpr int kPair = kValue / 2 + 1;
  double& cell = cells[kPair][kValue % 2 + 1];
  if constexpr (!kSdd21Row || !PairReachesSdd21(kPair)) {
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
template <bool kSdd21Row, int... kValues>
[[gnu::always_inline]] inline bool FeedPlainValues(double (&cells)[5][3], const char*& p,
                                                   field::Text<true> text,
                                                   std::integer_sequence<int, kValues...>) {
  if (!(FeedPlainValue<kSdd21Row, kValues>(cells, p, text) && ...)) return false;
  while (IsSeparator(*p)) ++p;
  // A comment may follow the values; a CR in it would end a line of its own.
  return p == text.end || (*p == '!' && FindByte(p, text.end, '\r') == nullptr);
}

}  // namespace

PlainLine FeedPlainDataLine(ReaderState& state, const char* p, const char* const end) {
  if (!state.settings.plainLinesAreData || state.settings.matrix != MatrixFormat::kFull) {
    return PlainLine::kNotPlain;
  }
  const field::Text<true> text{end};
  const int row = state.record.lineInRecord;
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
  double(&cells)[5][3] = state.record.table.cell[row];
  const bool plain = RowReachesSdd21(row) ? FeedPlainValues<true>(cells, p, text, kValues)
                                          : FeedPlainValues<false>(cells, p, text, kValues);
  if (!plain) return PlainLine::kNotPlain;
  if (row == 1) {
    TakeFrequency(state,
                  std::string_view(frequency, static_cast<std::size_t>(frequencyEnd - frequency)),
                  frequencyValue);
  }
  return EndRow(state, row) ? PlainLine::kCompletedRecord : PlainLine::kFed;
}

}  // namespace tarnwick
