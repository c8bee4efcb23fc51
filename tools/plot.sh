#!/usr/bin/env bash
# Draws SDD21 against frequency from result tables with gnuplot (Debian's gnuplot-nox).
#   tools/plot.sh FILE.csv ...   each table into a PNG beside it (board.csv gives board.png), with
#                                the table's name as title, frequency on a log axis (on a
#                                linear one where the table spans less than a decade)
#   tools/plot.sh                the README's picture, doc/sdd21.png, from the bundled example as
#                                build/tarnwick (or the program $TARNWICK names) converts it
# Exit status: 0 when every table was drawn; 1 when a file is missing or not a table of
# tarnwick's, each such file reported in one line and the others still drawn; 2 when gnuplot or
# the program is missing.
set -euo pipefail

me=plot.sh

# The frequencies of a table: rows at 0 Hz, which a log axis cannot show, are left out. Writes the
# rows to draw, scaled to the unit that fits the highest frequency, into $2, and on standard output
# that unit, the number of rows and the axis that gives labelled ticks whatever the span: "linear"
# below a decade, "log" with a label at each decade where three or more fall in the span, and
# "log" followed by the ticks at 2 and 5 times each decade where fewer do; fails with the reason
# when the file is not a table of tarnwick's.
read_table() {
  awk -F, -v out="$2" '
    { sub(/\r$/, "") }
    NR == 1 {
      if ($0 != "\"f(hz)\",\"SDD21(db)\"") { print "its first line is not \"f(hz)\",\"SDD21(db)\""; bad = 1; exit }
      next
    }
    {
      number = "^-?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?$"
      if (NF != 2 || $1 !~ number || $2 !~ number || $1 < 0) {
        print "line " NR " is not a row of a frequency and a value"; bad = 1; exit
      }
      if ($1 > 0) {
        f[++n] = $1; v[n] = $2
        if ($1 > top) top = $1
        if (n == 1 || $1 < bottom) bottom = $1
      }
    }
    END {
      if (bad) exit 1
      if (NR == 0) { print "it is empty"; exit 1 }
      if (n == 0) { print "it has no row above 0 Hz to draw"; exit 1 }
      if (top >= 1e9) { scale = 1e9; unit = "GHz" }
      else if (top >= 1e6) { scale = 1e6; unit = "MHz" }
      else if (top >= 1e3) { scale = 1e3; unit = "kHz" }
      else { scale = 1; unit = "Hz" }
      for (i = 1; i <= n; ++i) printf "%.17g %s\n", f[i] / scale, v[i] > out
      low = bottom / scale; high = top / scale
      if (high < 10 * low) { print unit, n, "linear"; exit }
      # The decades in the span, each compared as the decimal text gnuplot is given.
      axis = "log"; decades = 0
      for (k = int(log(low) / log(10)) - 1; (d = 10 ^ k) <= high * 1.000001; ++k) {
        if (d >= low * 0.999999) ++decades
        for (m = 2; m <= 5; m += 3)
          if (m * d >= low && m * d <= high) minor = minor " " sprintf("%g", m * d)
      }
      print unit, n, (decades >= 3 ? axis : axis minor)
    }' "$1"
}

# A text as a gnuplot string in single quotes.
quoted() { printf "'%s'" "${1//\'/\'\'}"; }

# Draws the table $1 into the PNG $2, titled $3. Fails with one line when it cannot.
plot_table() {
  local table=$1 png=$2 title=$3 reply unit rows axis minor style xaxis
  if [ ! -f "$table" ] || [ ! -r "$table" ]; then
    echo "$me: $table: no such readable file" >&2
    return 1
  fi
  if ! reply=$(read_table "$table" "$work/rows"); then
    echo "$me: $table: not a table of tarnwick's: $reply" >&2
    return 1
  fi
  read -r unit rows axis minor <<<"$reply"
  xaxis="set logscale x"
  [ "$axis" = log ] || xaxis="unset logscale x"
  [ -z "$minor" ] || xaxis+=$'\n'"set xtics add (${minor// /, })"
  # One point is no line: it is drawn as a dot, on an axis gnuplot widens around it.
  style="with lines linewidth 2"
  [ "$rows" -gt 1 ] || style="with points pointtype 7 pointsize 1.5"
  if ! gnuplot 2>"$work/gnuplot.log" <<GNUPLOT; then
set terminal pngcairo size 900,500 font "DejaVu Sans,11"
set output $(quoted "$work/plot.png")
set title $(quoted "$title") noenhanced
set xlabel "frequency ($unit)"
set ylabel "SDD21 (dB)"
$xaxis
$([ "$rows" -gt 1 ] && echo "set autoscale xfix")
set format x "%g"
set grid xtics mxtics ytics
set key off
plot $(quoted "$work/rows") using 1:2 $style linecolor rgb "#1f5fa8"
GNUPLOT
    echo "$me: $table: gnuplot could not draw it: $(grep -v '^[[:space:]]*$' "$work/gnuplot.log" | tail -1)" >&2
    return 1
  fi
  # Drawn apart and moved into place, so that a PNG that cannot be written leaves nothing half
  # written.
  if ! reply=$(mv -f "$work/plot.png" "$png" 2>&1); then
    echo "$me: $table: cannot write $png: ${reply##*: }" >&2
    return 1
  fi
  echo "wrote $png"
}

if ! command -v gnuplot >/dev/null; then
  echo "$me: needs gnuplot (on Debian: apt-get install gnuplot-nox)" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ $# -eq 0 ]; then
  cd "$(dirname "$0")/.."
  program=${TARNWICK:-build/tarnwick}
  if [ ! -x "$program" ]; then
    echo "$me: $program: no program to convert the example with (build it as the README says)" >&2
    exit 2
  fi
  cp examples/cst_example_4ports_mhz_ma.s4p "$work/example.s4p"
  "$program" "$work/example.s4p"
  plot_table "$work/example.csv" doc/sdd21.png "examples/cst_example_4ports_mhz_ma.s4p, as tarnwick converts it"
  exit
fi

status=0
for table in "$@"; do
  case $table in
    *.csv) png=${table%.csv}.png ;;
    *) png=$table.png ;;
  esac
  plot_table "$table" "$png" "$(basename -- "$table")" || status=1
done
exit $status
