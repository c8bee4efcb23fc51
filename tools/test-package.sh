#!/usr/bin/env bash
# Builds the Debian package from build/, checks it with lintian (any error fails), installs it
# with dpkg on this machine, converts the bundled example with the installed program, draws it
# with the installed tarnwick-plot where gnuplot is, and renders the man page, then removes it
# again. Run as root after the README's build.
# Needs: dpkg-dev and file (for cpack), lintian, man-db.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! log=$(cd build && cpack -G DEB 2>&1); then
  echo "$log"
  echo "cpack could not make the Debian package"
  exit 1
fi
package=$(ls build/tarnwick_*_*.deb)

echo "== lintian $package"
# lintian warns when it runs as root, as CI does; that says nothing of the package.
report=$(lintian --display-info "$package" 2>&1 | grep -v 'running with root privileges' || true)
[ -n "$report" ] && echo "$report"
if grep -q '^E: ' <<<"$report"; then
  echo "lintian reports errors in $package"
  exit 1
fi

echo "== installing $package"
dpkg -i "$package" >/dev/null
trap 'dpkg -r tarnwick >/dev/null || true' EXIT

work=$(mktemp -d)
cp /usr/share/doc/tarnwick/examples/cst_example_4ports_mhz_ma.s4p "$work/board.s4p"
(cd "$work" && tarnwick board.s4p)
cmp "$work/board.csv" tests/data/expected/cst_example_4ports_mhz_ma.csv
echo "the installed $(command -v tarnwick) converts the example exactly"
if command -v gnuplot >/dev/null; then
  (cd "$work" && tarnwick-plot board.csv >/dev/null)
  [ "$(head -c 4 "$work/board.png" | od -An -c | tr -d ' ')" = '211PNG' ]
  echo "the installed $(command -v tarnwick-plot) draws it"
fi

page=/usr/share/man/man1/tarnwick.1.gz
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "man reports for $page:"
  echo "$warnings"
  exit 1
fi
MANWIDTH=80 man -l "$page" | grep -q 'differential insertion loss SDD21'
MANWIDTH=80 man tarnwick-plot | grep -q 'tarnwick-plot board.csv'
echo "man renders $page without warnings, and tarnwick-plot's page is it"
rm -rf "$work"
