#!/usr/bin/env bash
# Draws SDD21, or every term of a table, against frequency from result tables with gnuplot
# (Debian's gnuplot-nox).
#   tools/plot.sh FILE.csv ...   each table into a PNG beside it (board.csv gives board.png), with
#                                the table's name as title, frequency on a log axis (on a
#                                linear one where the table spans less than a decade); every
#                                level column is a curve, its header name the key, and a table
#                                with phase columns gets a second PNG of them (board-phase.png)
#   tools/plot.sh                in the source, the README's picture, doc/sdd21.png: a through
#                                channel of a real eight-port file, as build/tarnwick (or the
#                                program $TARNWICK names) converts it
# Installed by the Debian package as tarnwick-plot, where it draws tables only.
# Exit status: 0 when every table was drawn; 1 when a file is missing or not a table of
# tarnwick's, each such file reported in one line and the others still drawn; 2 when gnuplot or
# the program is missing.
set -euo pipefail

me=$(basename -- "$0")

# The frequencies of a table: rows at 0 Hz, which a log axis cannot show, are left out. Writes the
# rows to draw, scaled to the unit that fits the highest frequency, into $2, an empty cell as NaN
# (a gap in its curve), and the columns' names into $3, one a line as "db NAME" or "deg NAME"; and
# on standard output that unit, the number of rows and the axis that gives labelled ticks whatever
# the span: "linear" below a decade, "log" with a label at each decade where three or more fall in
# the span, and "log" followed by the ticks at 2 and 5 times each decade where fewer do; fails
# with the reason when the file is not a table of tarnwick's.
read_table() {
  awk -F, -v out="$2" -v names="$3" '
    { sub(/\r$/, "") }
    NR == 1 {
      # "f(hz)", then a quoted name for each column, a level "(db)" or a phase "(deg)".
      columns = NF
      ok = $1 == "\"f(hz)\"" && NF >= 2
      for (i = 2; ok && i <= NF; ++i) {
        if ($i !~ /^"[^"]+(\(db\)|\(deg\))"$/) ok = 0
        name = substr($i, 2, length($i) - 2)
        kind = name ~ /\(db\)$/ ? "db" : "deg"
        sub(/ ?\((db|deg)\)$/, "", name)
        line[i] = kind " " name
        if (kind == "db") ++levels
      }
      if (!ok || levels == 0) {
        print "its first line is not \"f(hz)\",\"SDD21(db)\" or a header of named columns"; bad = 1; exit
      }
      for (i = 2; i <= NF; ++i) print line[i] > names
      next
    }
    {
      number = "^-?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][-+]?[0-9]+)?$"
      row = NF == columns && $1 ~ number && $1 >= 0
      # A term that is exactly zero has an empty cell; a table of SDD21 alone has none.
      for (i = 2; row && i <= NF; ++i) if ($i !~ number && ($i != "" || columns == 2)) row = 0
      if (!row) { print "line " NR " is not a row of a frequency and " (columns - 1 == 1 ? "a value" : columns - 1 " values"); bad = 1; exit }
      if ($1 > 0) {
        f[++n] = $1
        text = ""
        for (i = 2; i <= NF; ++i) text = text " " ($i == "" ? "NaN" : $i)
        v[n] = text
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
      for (i = 1; i <= n; ++i) printf "%.17g%s\n", f[i] / scale, v[i] > out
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

# The gnuplot command that draws the columns of kind $1 (db or deg) of the rows read, each its
# own curve keyed with its name, in the style $2; the one column of SDD21 alone in the colour it
# has always had.
curves() {
  local kind=$1 style=$2 column=1 name plot=
  while read -r what name; do
    column=$((column + 1))
    [ "$what" = "$kind" ] || continue
    plot+="${plot:+, }$(quoted "$work/rows") using 1:$column title $(quoted "$name") $style"
  done <"$work/names"
  [ "$(cat "$work/names")" != "db SDD21" ] || plot+=' linecolor rgb "#1f5fa8"'
  echo "plot $plot"
}

# Draws the columns of kind $1 of the rows read into the PNG $2, titled $3, with the y axis $4,
# the x axis $5 and the style $6, for the table $7. Fails with one line when it cannot.
draw() {
  local kind=$1 png=$2 title=$3 ylabel=$4 xaxis=$5 style=$6 table=$7 reply key="set key off"
  [ "$(grep -c "^$kind " "$work/names")" -eq 1 ] && [ "$kind" = db ] ||
    key="set key outside right top noenhanced"
  if ! gnuplot 2>"$work/gnuplot.log" <<GNUPLOT; then
set terminal pngcairo size 900,500 font "DejaVu Sans,11"
set output $(quoted "$work/plot.png")
set title $(quoted "$title") noenhanced
set xlabel "frequency ($unit)"
set ylabel $(quoted "$ylabel")
$xaxis
$([ "$rows" -gt 1 ] && echo "set autoscale xfix")
$([ "$kind" = deg ] && printf 'set yrange [-180:180]\nset ytics 90')
set format x "%g"
set grid xtics mxtics ytics
$key
$(curves "$kind" "$style")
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

# Draws the table $1 into the PNG $2, titled $3, and its phase columns, if any, into $2 with
# "-phase" before its ".png". Fails with one line when it cannot.
plot_table() {
  local table=$1 png=$2 title=$3 reply unit rows axis minor style xaxis ylabel="SDD21 (dB)"
  if [ ! -f "$table" ] || [ ! -r "$table" ]; then
    echo "$me: $table: no such readable file" >&2
    return 1
  fi
  if ! reply=$(read_table "$table" "$work/rows" "$work/names"); then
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
  [ "$(cat "$work/names")" = "db SDD21" ] || ylabel="level (dB)"
  draw db "$png" "$title" "$ylabel" "$xaxis" "$style" "$table" || return 1
  grep -q '^deg ' "$work/names" || return 0
  draw deg "${png%.png}-phase.png" "$title" "phase (degrees)" "$xaxis" "$style" "$table"
}

if ! command -v gnuplot >/dev/null; then
  echo "$me: needs gnuplot (on Debian: apt-get install gnuplot-nox)" >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ $# -eq 0 ]; then
  channel=tests/data/real/powersi_example_hz_ri_tabs.S8P
  if [ ! -f "$(dirname "$0")/../$channel" ]; then
    echo "usage: $me FILE.csv ..." >&2
    exit 2
  fi
  cd "$(dirname "$0")/.."
  program=${TARNWICK:-build/tarnwick}
  if [ ! -x "$program" ]; then
    echo "$me: $program: no program to convert the example with (build it as the README says)" >&2
    exit 2
  fi
  cp "$channel" "$work/channel.s8p"
  "$program" --ports 3,4,7,8 "$work/channel.s8p"
  plot_table "$work/channel.s8p.csv" doc/sdd21.png "a through channel: ports 3,4 to 7,8 of $channel, as tarnwick converts it"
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
