#include "run/record_row.h"

#include <cmath>

#include "failure/failure.h"
#include "mixedmode/sdd21.h"
#include "run/result.h"

namespace tarnwick {
namespace {

// No element can be converted without a known format, so nothing else can fail first.
[[noreturn]] void FailUnknownFormat(const Declarations& declared) {
  throw RunFailure{FailureCode::kInvalidArgument,
                   declared.formatWord.empty()
                       ? "the SDD21 magnitude is zero; no option line precedes the record"
                       : "the SDD21 magnitude is zero; data format " +
                             QuoteText(declared.formatWord) + " is not MA, DB or RI",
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

}  // namespace

void AppendRecordRow(const ReaderState& reader, std::string& out) {
  if (reader.settings.format == DataFormat::kUnknown) FailUnknownFormat(reader.declared);
  // The SDD21 value first: when both fail, its failure is the one reported.
  const double sdd21 = ComputeSdd21Db(reader.record.table, reader.settings.format);
  WriteRow(out, FrequencyInHertz(reader), sdd21);
}

}  // namespace tarnwick
