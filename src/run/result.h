// The result file: its name and its comma-separated layout.
#pragma once

#include <string>
#include <string_view>

#include "record/pairing.h"

namespace tarnwick {

// The result file's name: ".s4p" replaced by ".csv" in the file-name part only; with no
// ".s4p" there, an ending ".s4p" in another case is replaced, else ".csv" is appended, so
// the result never has the input's name. Never fails.
std::string DeriveResultName(std::string_view inputName);

// Appends the header line, "f(hz)" and "SDD21(db)" quoted, with CR LF. Never fails.
void WriteHeader(std::string& out);

// Appends the header line of the table that `pairing` gives: WriteHeader's for SDD21 alone; else
// "f(hz)" and a quoted name for each column, the term's level "SDD11(db)" and phase
// "SDD11(deg)", with its ports where several pairings stand: "SDD21 1-3>2-4 (db)". Never fails.
void WriteHeader(std::string& out, const Pairing& pairing);

// Appends one row, frequency and SDD21 as bare numbers, with CR LF. Never fails.
void WriteRow(std::string& out, double frequencyHz, double sdd21Db);

// Writes at `to`, where kNumberRoom + 1 bytes are free, a comma and `value` as a bare number, or
// the comma alone when it is NaN: an empty cell, which spreadsheets, pandas and numpy read as no
// number. Returns its end. Never fails.
char* WriteCell(char* to, double value);

}  // namespace tarnwick
