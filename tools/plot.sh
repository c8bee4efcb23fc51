#!/usr/bin/env bash
# Draws doc/sdd21.png, the README's picture: SDD21 against frequency for the bundled example,
# from the converter's own output. Needs gnuplot (Debian's gnuplot-nox).
#   tools/plot.sh [PROGRAM]
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build/tarnwick}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/cst_example_4ports_mhz_ma.s4p "$work/example.s4p"
"$program" "$work/example.s4p"
gnuplot <<GNUPLOT
set terminal pngcairo size 900,500 font "DejaVu Sans,11"
set output "doc/sdd21.png"
set datafile separator ","
set title "SDD21 of examples/cst\\\\_example\\\\_4ports\\\\_mhz\\\\_ma.s4p, as tarnwick writes it"
set xlabel "frequency (MHz)"
set ylabel "SDD21 (dB)"
set grid
set key off
plot "$work/example.csv" every ::1 using (\$1 / 1e6):2 with lines linewidth 2 linecolor rgb "#1f5fa8"
GNUPLOT
echo "wrote doc/sdd21.png"
