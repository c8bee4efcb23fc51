#!/usr/bin/env bash
# Builds the three libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and
# runs each for SECONDS (60 by default), seeded from the real and the small example files.
# Exits non-zero on any finding; the input that caused it is kept in build-fuzz/artifacts/.
#   tools/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}

CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARNWICK_TESTS=OFF \
  -DTARNWICK_FUZZ=ON -DTARNWICK_SANITIZE=address,undefined >/dev/null
cmake --build build-fuzz -j"$(nproc)" >/dev/null

mkdir -p build-fuzz/artifacts build-fuzz/corpus/conversion build-fuzz/corpus/numbers \
  build-fuzz/corpus/reader
# A leading byte chooses the block size in the conversion target.
for file in tests/data/real/*.s4p examples/*.s4p fuzz/corpus/*; do
  [ -f "$file" ] || continue
  { printf '\x07'; cat "$file"; } >"build-fuzz/corpus/conversion/$(basename "$file")"
  head -c 4096 "$file" >"build-fuzz/corpus/reader/$(basename "$file")"
done
printf '%s' '-1.234567e-01' >build-fuzz/corpus/numbers/exponent
printf '%s' '0.123456789' >build-fuzz/corpus/numbers/fraction
printf '%s' '1.7976931348623157e308' >build-fuzz/corpus/numbers/largest

status=0
for target in conversion numbers reader; do
  echo "== fuzz_$target for $seconds s"
  if ! build-fuzz/fuzz/fuzz_$target "build-fuzz/corpus/$target" -dict=fuzz/touchstone.dict \
      -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix=build-fuzz/artifacts/ 2>build-fuzz/fuzz_$target.log; then
    status=1
    tail -n 40 build-fuzz/fuzz_$target.log
    echo "fuzz_$target found a problem; the input is kept as:"
    ls -1 build-fuzz/artifacts/
  fi
  grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::average_exec_per_sec)' \
    build-fuzz/fuzz_$target.log || true
  grep -E 'cov: ' build-fuzz/fuzz_$target.log | tail -n 1 || true
done
exit $status
