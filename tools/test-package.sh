#!/usr/bin/env bash
# Builds the Debian package from build/, installs it with dpkg on this machine, converts the
# bundled example with the installed program and renders its man page, then removes it again.
# Run as root after the README's build.
set -euo pipefail
cd "$(dirname "$0")/.."

(cd build && cpack -G DEB >/dev/null 2>&1)
package=$(ls build/tarnwick_*_*.deb)
echo "== installing $package"
dpkg -i "$package" >/dev/null
trap 'dpkg -r tarnwick >/dev/null || true' EXIT

work=$(mktemp -d)
cp examples/cst_example_4ports_mhz_ma.s4p "$work/board.s4p"
(cd "$work" && tarnwick board.s4p)
cmp "$work/board.csv" tests/data/expected/cst_example_4ports_mhz_ma.csv
echo "the installed $(command -v tarnwick) converts the example exactly"

page=/usr/share/man/man1/tarnwick.1
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "man reports for $page:"
  echo "$warnings"
  exit 1
fi
MANWIDTH=80 man -l "$page" | grep -q 'differential insertion loss SDD21'
echo "man renders $page without warnings"
rm -rf "$work"
