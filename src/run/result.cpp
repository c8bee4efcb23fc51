/*
 * Derives the result's name from the input's and lays out the table as text in buffers the caller
 * owns. ConvertIntoResult puts the header into the buffer before any row. Rows then come through
 * WriteRow for SDD21 alone, or cell by cell through WriteCell, so header and cells must keep one
 * column order.
 */
#include "run/result.h"

#include "decimal/write.h"
#include "platform/platform.h"
#include "text/fields.h"

namespace tarnwick {

std::string DeriveResultName(std::string_view inputName) {
  constexpr std::string_view kFrom = ".s4p";
  constexpr std::string_view kTo = ".csv";
  const std::size_t nameStart = FileNameStart(inputName);
  std::string result(inputName.substr(0, nameStart));
  const std::string_view fileName = inputName.substr(nameStart);
  std::size_t done = 0;
  for (std::size_t found = fileName.find(kFrom); found != std::string_view::npos;
       found = fileName.find(kFrom, done)) {
    // Each match is replaced, so "a.s4p.s4p" gives "a.csv.csv".
    result.append(fileName.substr(done, found - done)).append(kTo);
    done = found + kFrom.size();
  }
  // A match leaves `done` at 4 or more, so 0 means none was found.
  if (done != 0) return result.append(fileName.substr(done));
  // The size is tested first because the subtraction would wrap for a shorter name.
  if (fileName.size() >= kFrom.size() &&
      EqualsLowerCase(fileName.substr(fileName.size() - kFrom.size()), kFrom)) {
    return result.append(fileName.substr(0, fileName.size() - kFrom.size())).append(kTo);
  }
  return result.append(fileName).append(kTo);
}

void WriteHeader(std::string& out) { out += "\"f(hz)\",\"SDD21(db)\"\r\n"; }

void WriteHeader(std::string& out, const Pairing& pairing) {
  if (pairing.sdd21Alone) return WriteHeader(out);
  out += "\"f(hz)\"";
  // Without its ports a name is closed up to its unit, as "SDD21(db)" always was.
  const char* const beforeUnit = pairing.severalPairings ? " (" : "(";
  for (const TermColumn& column : pairing.columns) {
    const std::string name = ColumnName(column, pairing.severalPairings);
    out.append(",\"").append(name).append(beforeUnit).append("db)\"");
    // Phase follows level within each column, as AppendTermsRow writes them.
    if (pairing.phase) out.append(",\"").append(name).append(beforeUnit).append("deg)\"");
  }
  out += "\r\n";
}

char* WriteCell(char* to, double value) {
  *to++ = ',';
  // Only NaN differs from itself.
  return value == value ? WriteCellNumber(to, value) : to;
}

void WriteRow(std::string& out, double frequencyHz, double sdd21Db) {
  // Formatted whole and appended once: the string checks its room on every append.
  char row[2 * kNumberRoom + 8];
  char* w = WriteNumber(row, frequencyHz);
  *w++ = ',';
  w = WriteNumber(w, sdd21Db);
  *w++ = '\r';
  *w++ = '\n';
  out.append(row, w);
}

}  // namespace tarnwick
