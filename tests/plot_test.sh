#!/usr/bin/env bash
# tools/plot.sh on result tables: each good table gives a PNG beside it with labels on its x axis
# whatever its span (and a second of its phases where it has them), and each file that is not a table gives one line and a failing status, the
# other files still drawn.
#   tests/plot_test.sh PLOT_SCRIPT TEST_DATA SCRATCH
# Exits with 77 (skipped) where gnuplot is not installed.
set -euo pipefail
plot=$1 data=$2 scratch=$3
command -v gnuplot >/dev/null || { echo "gnuplot is not installed"; exit 77; }

rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"
fail() {
  echo "FAILED: $*"
  exit 1
}
is_png() { [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ]; }

# Good tables, one of a single point, one whose name needs quoting in gnuplot.
cp "$data/expected/cst_example_4ports_mhz_ma.csv" board.csv
cp "$data/expected/ansys_designer_coupler_ghz_ri_noR.csv" "it's one point.csv"
cp "$data/expected/rs_znb8_hz_ri.csv" table.txt
"$plot" board.csv "it's one point.csv" table.txt >out.txt 2>err.txt || fail "good tables: status $?: $(cat err.txt)"
[ ! -s err.txt ] || fail "good tables: $(cat err.txt)"
for png in board.png "it's one point.png" table.txt.png; do
  is_png "$png" || fail "$png is not a PNG"
done

# A table of other terms: its levels in one picture, its phases in another; an empty cell of a
# term that is exactly zero is a gap.
cp "$data/expected/terms/ts_spec_example5_ghz_ma_inline.csv" terms.csv
"$plot" terms.csv >out.txt 2>err.txt || fail "a table of terms: status $?: $(cat err.txt)"
is_png terms.png || fail "terms.png is not a PNG"
is_png terms-phase.png || fail "terms-phase.png is not a PNG"
printf '"f(hz)","SDD21(db)","SDD11(db)"\r\n1000,-3,\r\n2000,-4,-20\r\n' >levels.csv
"$plot" levels.csv >out.txt 2>err.txt || fail "levels with an empty cell: $(cat err.txt)"
is_png levels.png || fail "levels.png is not a PNG"
[ ! -e levels-phase.png ] || fail "a table without phases got a picture of them"

# Files that are not tables, among a good one.
cp "$data/real/cst_example_4ports_mhz_ma.s4p" board.s4p
printf '"f(hz)","SDD21(db)"\r\n100000,-49.7\r\n200000,\r\n' >cut.csv
printf '"f(hz)","SDD21(db)"\r\n' >header.csv
printf '"f(hz)","SDD21(db)","SDD21(deg)"\r\n1000,-3\r\n' >short.csv
printf '"f(hz)","SDD21(deg)"\r\n1000,30\r\n' >phases.csv
: >empty.csv
rm -f board.png
status=0
"$plot" board.s4p cut.csv missing.csv header.csv empty.csv short.csv phases.csv board.csv >out.txt 2>err.txt || status=$?
[ "$status" -eq 1 ] || fail "files that are not tables: status $status"
[ "$(wc -l <err.txt)" -eq 7 ] || fail "not one line for each file that is not a table: $(cat err.txt)"
grep -q '^plot.sh: board.s4p: not a table' err.txt || fail "board.s4p: $(cat err.txt)"
grep -q '^plot.sh: cut.csv: .*line 3' err.txt || fail "cut.csv: $(cat err.txt)"
grep -q '^plot.sh: missing.csv: ' err.txt || fail "missing.csv: $(cat err.txt)"
grep -q '^plot.sh: short.csv: .*line 2' err.txt || fail "short.csv: $(cat err.txt)"
grep -q '^plot.sh: phases.csv: .*first line' err.txt || fail "phases.csv: $(cat err.txt)"
for bad in board.s4p.png cut.png missing.png header.png empty.png short.png phases.png; do
  [ ! -e "$bad" ] || fail "$bad was drawn"
done
is_png board.png || fail "board.csv was not drawn after the files that are not tables"
# The x axis is labelled whatever the table's span: drawn as text by a gnuplot that stands in for
# the real one, the line below the axis holds the labels each table should have.
mkdir bin
cat >bin/gnuplot <<SHIM
#!/usr/bin/env bash
sed 's/^set terminal .*/set terminal dumb size 160,30/' | $(command -v gnuplot) "\$@"
SHIM
chmod +x bin/gnuplot
while read -r table labels; do
  cp "$data/expected/$table.csv" span.csv
  PATH=$PWD/bin:$PATH "$plot" span.csv >out.txt 2>err.txt || fail "$table as text: $(cat err.txt)"
  drawn=$(awk '/^ *[-0-9.]* *\+-+/ { axis = NR } { line[NR] = $0 } END { print line[axis + 1] }' span.png)
  for label in $labels; do
    [[ " $drawn " == *" $label "* ]] || fail "$table: no $label on the x axis, only: $drawn"
  done
done <<'CASES'
rs_znb8_hz_ri                             40 45 50 55 60
touchstone2_example_full_ghz_ma_equal_ref 5 5.2 5.4 5.6 5.8 6
ansys_designer_coupler_ghz_ri_noR         1.49 1.5 1.51
agilent_n5225a_load_single_ended_hz_ri    1 2 5 10
minicircuits_zx10q_mhz_db_nonascii        0.01 0.1 1
cst_example_4ports_mhz_ma                 0.1 1 10
CASES
echo "all plotted as expected"
