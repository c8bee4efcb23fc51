#!/usr/bin/env bash
# The benchmark: builds as the README builds, generates 1 GB files in RI, MA and DB, and prints
# for each the conversion's time on eight cores, its throughput and peak memory, its time against
# a plain read of the same file (`dd bs=1M` from the page cache, on the same cores) and against
# `wc -l`, and its time on one, four and eight cores with the scaling between them, each the best
# of five runs taken in turn with the others; then the same for a 10 MB file; then the same points
# of RI and MA with each point on one line, with their time against the four-line file's, on
# eight cores and on one; then the pairs 1,2 and 3,4 (--ports 1,2,3,4), SDD21, SDD11 and SCD21,
# all sixteen terms with their phase, and a mixed-mode file against the default, on all cores and
# on one; then .s8p and .s16p files against the four-port file per byte, and a .s99p's memory;
# then the peak memory and time on one, two, four and eight cores of the file that makes the
# read-ahead hold the most; then the hot functions' Google Benchmark. Where
# Wine and mingw-w64 are installed it also builds Tarnwick.exe and times it under Wine on the
# same files in the same run, on eight cores and on one, against the Linux program.
# Not a test: CI does not run it. Needs /usr/bin/time, Debian's libbenchmark-dev, eight cores
# (fewer are used as they are), and about 5 GB of disk in FOLDER, which is kept for the next run.
#   tools/benchmark.sh [MEGABYTES] [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
size=${1:-1000}
data=${2:-build-bench/data}

cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF -DTARNWICK_BENCHMARK=ON >/dev/null
cmake --build build-bench -j8 >/dev/null
mkdir -p "$data"

windows=
if command -v wine >/dev/null && command -v i686-w64-mingw32-g++-posix >/dev/null; then
  cmake -S . -B build-bench-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
    -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF >/dev/null
  cmake --build build-bench-win32 -j8 --target tarnwick >/dev/null
  windows=build-bench-win32/Tarnwick.exe
  export WINEARCH=win32 WINEDEBUG=-all WINEPREFIX="$PWD/build-bench-win32/wineprefix"
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  unset DISPLAY WAYLAND_DISPLAY
  [ -f "$WINEPREFIX/system.reg" ] || { wineboot -i >/dev/null 2>&1 || true; wineserver -w; }
  # One server for every run, so that no run pays for starting it.
  wineserver -p || true
  trap 'wineserver -k || true' EXIT
fi

# The cores of each column: the first one, four and eight that this process may use.
mapfile -t cores < <(taskset -pc $$ | sed 's/.*: //' | tr ',' '\n' |
  awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }')
on() { # the first N usable cores as a taskset list
  local n=$1
  [ "$n" -le "${#cores[@]}" ] || n=${#cores[@]}
  echo "${cores[@]:0:$n}" | tr ' ' ','
}
one=$(on 1) four=$(on 4) eight=$(on 8)

seconds() { # the best of three runs of "$@", in seconds
  local best=
  for _ in 1 2 3; do
    local start end
    start=$(date +%s.%N); "$@" >/dev/null 2>&1 </dev/null; end=$(date +%s.%N)
    best=$(echo "$start $end ${best:-1e9}" | awk '{d = $2 - $1; print (d < $3 ? d : $3)}')
  done
  echo "$best"
}

# The best time of each of several commands run in turn, round after round, so that a burst of
# other work on the machine does not fall on every run of one of them.
declare -A best
measure() { # NAME COMMAND...: one run of COMMAND, kept in best[NAME] when it is the fastest yet
  local name=$1 start end
  shift
  start=$(date +%s.%N); "$@" >/dev/null 2>&1 </dev/null; end=$(date +%s.%N)
  best[$name]=$(echo "$start $end ${best[$name]:-1e9}" | awk '{d = $2 - $1; print (d < $3 ? d : $3)}')
}

printf '%-6s %6s %8s %7s %9s %7s %7s %7s %7s %7s %7s %7s' format MB seconds "MB/s" "peak MiB" \
  "x read" "x wc -l" "1 core" "4 cores" "1 / 8" "4 / 8" "read s"
[ -n "$windows" ] && printf ' %10s %10s %10s' "Windows s" "x Linux" "x on 1"
printf '\n'
for format in RI MA DB; do
  for megabytes in "$size" 10; do
    file="$data/bench_${format}_${megabytes}.s4p"
    [ -f "$file" ] || build-bench/bench/tarnwick_generate "$format" "$megabytes" "$file"
    bytes=$(stat -c %s "$file")
    best=()
    for _ in 1 2 3 4 5; do
      measure eight taskset -c "$eight" build-bench/tarnwick "$file"
      measure read taskset -c "$eight" dd if="$file" of=/dev/null bs=1M
      measure count taskset -c "$eight" wc -l "$file"
      measure one taskset -c "$one" build-bench/tarnwick "$file"
      measure four taskset -c "$four" build-bench/tarnwick "$file"
      if [ -n "$windows" ]; then
        measure windows taskset -c "$eight" wine "$windows" "$file"
        measure windowsOne taskset -c "$one" wine "$windows" "$file"
      fi
    done
    peak=$(/usr/bin/time -f %M -o /dev/stdout taskset -c "$eight" build-bench/tarnwick "$file" 2>/dev/null)
    awk -v f="$format" -v b="$bytes" -v t="${best[eight]}" -v r="${best[read]}" \
      -v w="${best[count]}" -v m="$peak" -v s="${best[one]}" -v q="${best[four]}" 'BEGIN {
      printf "%-6s %6.0f %8.3f %7.0f %9.1f %7.2f %7.2f %7.3f %7.3f %7.2f %7.2f %7.3f", f, b / 1e6, t,
        b / 1e6 / t, m / 1024, t / r, t / w, s, q, s / t, q / t, r }'
    [ -z "$windows" ] ||
      awk -v t="${best[eight]}" -v w="${best[windows]}" -v s="${best[one]}" \
        -v o="${best[windowsOne]}" 'BEGIN { printf " %10.3f %10.2f %10.2f", w, w / t, o / s }'
    printf '\n'
  done
done
echo
# One line a point against four: the same points and values, in the same run.
printf '%-12s %8s %10s %10s %12s %16s %16s' layout MB seconds "MB/s" "peak memory" "x four-line" \
  "x on one core"
[ -n "$windows" ] && printf ' %10s %10s' "Windows s" "x Linux"
printf '\n'
for format in RI MA; do
  four="$data/bench_${format}_${size}.s4p"
  file="$data/bench_${format}_${size}_one_line.s4p"
  [ -f "$file" ] || build-bench/bench/tarnwick_generate "$format" "$size" "$file" one-line
  bytes=$(stat -c %s "$file")
  convert=$(seconds taskset -c "$eight" build-bench/tarnwick "$file")
  against=$(seconds taskset -c "$eight" build-bench/tarnwick "$four")
  single=$(seconds taskset -c "$one" build-bench/tarnwick "$file")
  singleFour=$(seconds taskset -c "$one" build-bench/tarnwick "$four")
  peak=$(/usr/bin/time -f %M -o /dev/stdout taskset -c "$eight" build-bench/tarnwick "$file" 2>/dev/null)
  awk -v f="$format one-line" -v b="$bytes" -v t="$convert" -v a="$against" -v s="$single" \
    -v sf="$singleFour" -v m="$peak" 'BEGIN {
    printf "%-12s %8.0f %10.3f %10.0f %9.1f MiB %16.2f %16.2f", f, b / 1e6, t, b / 1e6 / t,
      m / 1024, t / a, s / sf }'
  [ -z "$windows" ] || awk -v t="$convert" -v w="$(seconds taskset -c "$eight" wine "$windows" "$file")" \
    'BEGIN { printf " %10.3f %10.2f", w, w / t }'
  printf '\n'
done
echo
# Other pairs against the default on the same 1 GB files, and a mixed-mode file (the same points
# after an analyser's Measurements block, which makes their S31 the value) against the file
# read single-ended; the three terms an engineer reads first, and all sixteen with their phase,
# against SDD21 alone: on all cores and on one. The two runs alternate, five times each, and the
# best of each is taken, so that a drift of the shared machine's speed weighs on both alike.
against() { # RUN1 -- RUN2: the best seconds of each, alternating
  local one=() two=() best1=1e9 best2=1e9
  while [ "$1" != -- ]; do one+=("$1"); shift; done
  shift
  two=("$@")
  for _ in 1 2 3 4 5; do
    for which in 1 2; do
      local start end
      start=$(date +%s.%N)
      if [ $which = 1 ]; then "${one[@]}"; else "${two[@]}"; fi >/dev/null 2>&1 </dev/null
      end=$(date +%s.%N)
      if [ $which = 1 ]; then
        best1=$(echo "$start $end $best1" | awk '{d = $2 - $1; print (d < $3 ? d : $3)}')
      else
        best2=$(echo "$start $end $best2" | awk '{d = $2 - $1; print (d < $3 ? d : $3)}')
      fi
    done
  done
  echo "$best1 $best2"
}
printf '%-32s %10s %16s %16s\n' pairs seconds "x default" "x on one core"
every=SDD11,SDD12,SDD21,SDD22,SDC11,SDC12,SDC21,SDC22,SCD11,SCD12,SCD21,SCD22,SCC11,SCC12,SCC21,SCC22
for format in RI MA DB; do
  file="$data/bench_${format}_${size}.s4p"
  variants=("--ports 1,2,3,4" "--params SDD21,SDD11,SCD21" "--params $every --phase")
  if [ "$format" = RI ]; then
    mixed="$data/bench_${format}_${size}_mixed_mode.s4p"
    [ -f "$mixed" ] || { printf '!S4P File: Measurements: <Sdd11,Sdc11,Sdd12,Sdc12>,\r\n!<Scd11,Scc11,Scd12,Scc12>,\r\n!<Sdd21,Sdc21,Sdd22,Sdc22>,\r\n!<Scd21,Scc21,Scd22,Scc22>:\r\n'; cat "$file"; } >"$mixed"
    variants+=(mixed-mode)
  fi
  for variant in "${variants[@]}"; do
    if [ "$variant" = mixed-mode ]; then run=(build-bench/tarnwick "$mixed"); else run=(build-bench/tarnwick $variant "$file"); fi
    read -r default convert < <(against build-bench/tarnwick "$file" -- "${run[@]}")
    read -r singleDefault single < <(against taskset -c 0 build-bench/tarnwick "$file" -- taskset -c 0 "${run[@]}")
    label=$variant
    [ "$variant" != "--params $every --phase" ] || label="--params (all 16) --phase"
    awk -v f="$format $label" -v t="$convert" -v d="$default" -v s="$single" \
      -v sd="$singleDefault" 'BEGIN { printf "%-32s %10.3f %16.2f %16.2f\n", f, t, t / d, s / sd }'
  done
done
echo
# Files of more ports against the four-port file of the same size, so per byte: the .s8p and
# .s16p of RI, MA and DB with the pairs of their first lane, on all cores and on one, alternating
# as above, and their peak memory; and the peak memory of a 99-port file.
printf '%-12s %8s %10s %16s %16s %12s\n' ports MB seconds "x four-port" "x on one core" "peak memory"
for format in RI MA DB; do
  four="$data/bench_${format}_${size}.s4p"
  for ports in 8 16 99; do
    file="$data/bench_${format}_${size}.s${ports}p"
    [ "$ports" != 99 ] || [ "$format" = RI ] || continue
    [ -f "$file" ] || build-bench/bench/tarnwick_generate "$format" "$size" "$file" "$ports"
    run=(build-bench/tarnwick --ports "1,2,$((ports / 2 + 1)),$((ports / 2 + 2))" "$file")
    read -r default convert < <(against build-bench/tarnwick "$four" -- "${run[@]}")
    read -r singleDefault single < <(against taskset -c 0 build-bench/tarnwick "$four" -- taskset -c 0 "${run[@]}")
    peak=$(/usr/bin/time -f %M -o /dev/stdout "${run[@]}" 2>/dev/null)
    awk -v f="$format $ports" -v b="$(stat -c %s "$file")" -v t="$convert" -v d="$default" \
      -v s="$single" -v sd="$singleDefault" -v m="$peak" 'BEGIN {
      printf "%-12s %8.0f %10.3f %16.2f %16.2f %8.1f MiB\n", f, b / 1e6, t, t / d, s / sd, m / 1024 }'
  done
done
echo
# The memory bound: the file that makes the read-ahead hold the most (short runs of short points,
# a blank line of nearly a mebibyte now and then), its peak memory and time on one to eight cores.
printf '%-12s %8s %6s %10s %12s\n' layout MB cores seconds "peak memory"
file="$data/bench_RI_${size}_short_runs.s4p"
[ -f "$file" ] || build-bench/bench/tarnwick_generate RI "$size" "$file" short-runs
bytes=$(stat -c %s "$file")
for count in 1 2 4 8; do
  list=$(on "$count")
  convert=$(seconds taskset -c "$list" build-bench/tarnwick "$file")
  peak=$(/usr/bin/time -f %M -o /dev/stdout taskset -c "$list" build-bench/tarnwick "$file" 2>/dev/null)
  awk -v b="$bytes" -v c="$count" -v t="$convert" -v m="$peak" 'BEGIN {
    printf "%-12s %8.0f %6d %10.3f %8.1f MiB\n", "short runs", b / 1e6, c, t, m / 1024 }'
done
echo
build-bench/bench/tarnwick_hot_functions --benchmark_min_time=0.2 2>/dev/null | grep BM_
