#!/usr/bin/env bash
# Builds the 32-bit Windows program with mingw-w64 and tests it under Wine: its imports and
# subsystem, the unit tests, and the same end-to-end cases as the Linux build.
# Needs: the Linux build in build/ (for the end-to-end test driver), the packages
# g++-mingw-w64-i686-posix, wine and wine32:i386.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-win32 -j"$(nproc)"

exe=build-win32/Tarnwick.exe
echo "== $exe: subsystem and imported DLLs"
headers=$(i686-w64-mingw32-objdump -p "$exe")
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || { echo "not a Windows GUI program"; exit 1; }
dlls=$(grep 'DLL Name:' <<<"$headers" | awk '{print $3}' | tr '[:lower:]' '[:upper:]' | sort | tr '\n' ' ')
echo "imports: $dlls"
# Only the system's own DLLs; user32 is loaded when a message box is shown, not at the start.
[ "$dlls" = "KERNEL32.DLL MSVCRT.DLL " ] || { echo "unexpected DLLs"; exit 1; }

export LANG=C.UTF-8 WINEARCH=win32 WINEDEBUG=-all WINEPREFIX="$PWD/build-win32/wineprefix"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== creating the Wine prefix"
  timeout 300 wineboot -i >/dev/null 2>&1 || true
  timeout 120 wineserver -w
  timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1
fi
# One server for every run that follows, ended when this script ends.
wineserver -p || true  # already running: keep that one
trap 'wineserver -k || true' EXIT
# Wine's own background processes start with the first program of a server; started here,
# they do not hold on to the output of the test runs that follow (ctest would wait for them).
timeout 120 wine cmd /c exit >/dev/null 2>&1 </dev/null || true

echo "== unit tests under Wine"
ctest --test-dir build-win32 --output-on-failure --timeout 300

echo "== end-to-end tests of $exe under Wine"
TARNWICK_RUNNER="timeout 60 wine" TARNWICK_PROGRAM="$PWD/$exe" \
  TARNWICK_HOLD_OPEN="$PWD/build-win32/tests/hold_open.exe" build/tests/end_to_end_test

echo "== the Windows zip"
(cd build-win32 && cpack -G ZIP >/dev/null && ls Tarnwick-*-win32.zip)
