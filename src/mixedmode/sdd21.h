// Differential insertion loss of a four-port record.
#pragma once

#include <string_view>

#include "touchstone/touchstone.h"

namespace tarnwick {

// SDD21 in decibels, with ports 1 and 3 as the input pair and 2 and 4 as the output pair:
// 20 log10 |(S21 - S41 - S23 + S43) / 2|. `dataFormat` is MA, DB or RI in any case. Throws
// RunFailure: overflow when a product, power, sum or square leaves the double range (all
// sixteen elements are converted); invalid argument when the magnitude is zero, which any
// other format word gives.
double ComputeSdd21Db(const SParamTable& table, std::string_view dataFormat);

}  // namespace tarnwick
