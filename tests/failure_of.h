// Runs a callable and hands back the RunFailure it threw, if any.
#pragma once

#include <optional>

#include "failure/failure.h"

namespace tarnwick {

template <typename Callable>
std::optional<RunFailure> FailureOf(Callable&& callable) {
  try {
    callable();
  } catch (const RunFailure& failure) {
    return failure;
  }
  return std::nullopt;
}

}  // namespace tarnwick
