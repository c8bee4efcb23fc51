// Differential insertion loss and the other mixed-mode terms of a record of four ports or more.
#pragma once

#include <cstddef>
#include <vector>

#include "record/pairing.h"
#include "record/record.h"

namespace tarnwick {

// SDD21 in decibels as `pairing` reads the record: for single-ended data with the pairs A,B in
// and C,D out, 20 log10 |(S_CA - S_DA - S_CB + S_DB) / 2| (by default (S21 - S41 - S23 + S43) / 2);
// for mixed-mode data, the magnitude of the one element the file declares as SDD21 in decibels
// (in DB the file's own value). Throws RunFailure: overflow when a product, power, sum or square
// leaves the double range (all sixteen elements are checked); invalid argument when the
// magnitude is zero, which kUnknown always gives.
double ComputeSdd21Db(const SParamTable& table, DataFormat format,
                      const Pairing& pairing = kDefaultPairing);

// An element as real and imaginary parts; zero for a format that is none of MA, DB and RI.
struct Complex {
  double re = 0;
  double im = 0;
};

// The elements of a record that a pairing's terms read, as real and imaginary parts, placed as
// `table` places them (SParamTable): [row][column] of `small` where the table holds its cells in
// place, of `wide` with rows as far apart as the table's where it holds more. Left unset where
// made: a table of many ports holds many elements, and only those the terms read are written,
// each before it is read.
struct ElementValues {
  explicit ElementValues(const SParamTable& table) : stride(table.stride) {
    if (!table.wide.empty()) wide.resize(table.wide.size());
  }
  union {
    Complex small[kFirstTablePorts + 1][kFirstTablePorts + 1];
  };
  std::vector<Complex> wide;
  int stride;
};

// A term's value in the table: its level in decibels and its phase in degrees, in (-180, 180];
// both NaN where the term is exactly zero, which has no level, and the phase NaN where it is not
// asked for.
struct TermValue {
  double db;
  double degrees;
};

// Converts into `values` the elements that `pairing`'s single-ended terms read, each once.
// Throws RunFailure overflow as ComputeSdd21Db does when a product or power of any of the
// sixteen elements leaves the double range, the first in row order.
void ConvertElements(const SParamTable& table, DataFormat format, const Pairing& pairing,
                     ElementValues& values);

// The value of `column`, one of `pairing`'s, from `values` as ConvertElements left them, or for
// mixed-mode data from the file's own element in `table`: its magnitude in decibels (in DB the
// level written) and its angle (in MA and DB the angle written, normalised; turned by 180
// degrees where the element's sign turns). Single-ended, the phase is atan2 of the sum in
// degrees of pi to full precision. The phase is NaN unless `pairing.phase` asks for it. Throws
// RunFailure: overflow when the sum or its square leaves the double range, naming the four
// elements; invalid argument as ComputeSdd21Db when SDD21 of the first pairs is zero (ZeroFails).
// Another term that is zero, SDD21 of a later pairing among them, gives NaN.
TermValue ComputeTerm(const SParamTable& table, const ElementValues& values, DataFormat format,
                      const Pairing& pairing, const TermColumn& column);

}  // namespace tarnwick
