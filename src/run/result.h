// The result file: its name and its comma-separated layout.
#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// The result file's name: ".s4p" replaced by ".csv" in the file-name part only; with no
// ".s4p" there, an ending ".s4p" in another case is replaced, else ".csv" is appended, so
// the result never has the input's name. Never fails.
std::string DeriveResultName(std::string_view inputName);

// Appends the header line, "f(hz)" and "SDD21(db)" quoted, with CR LF. Never fails.
void WriteHeader(std::string& out);

// Appends one row, frequency and SDD21 as bare numbers, with CR LF. Never fails.
void WriteRow(std::string& out, double frequencyHz, double sdd21Db);

}  // namespace tarnwick
