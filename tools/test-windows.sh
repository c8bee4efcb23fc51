#!/usr/bin/env bash
# Builds the 32-bit Windows program with mingw-w64 and tests it under Wine: its imports and
# subsystem, its resources, the unit tests, and the same end-to-end cases as the Linux build.
# Needs: the Linux build in build/ (for the end-to-end test driver), the packages
# g++-mingw-w64-i686-posix, wine, wine32:i386, icoutils and libxml2-utils.
set -euo pipefail
cd "$(dirname "$0")/.."

cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-win32 -j"$(($(nproc) < 8 ? $(nproc) : 8))"

exe=build-win32/Tarnwick.exe
echo "== $exe: subsystem and imported DLLs"
headers=$(i686-w64-mingw32-objdump -p "$exe")
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || { echo "not a Windows GUI program"; exit 1; }
dlls=$(grep 'DLL Name:' <<<"$headers" | awk '{print $3}' | tr '[:lower:]' '[:upper:]' | sort | tr '\n' ' ')
echo "imports: $dlls"
# Only the system's own DLLs; user32 is loaded when a message box is shown, not at the start.
[ "$dlls" = "KERNEL32.DLL MSVCRT.DLL " ] || { echo "unexpected DLLs"; exit 1; }

# A release carries no symbols: they would take two fifths of its size.
[ -z "$(i686-w64-mingw32-nm "$exe" 2>/dev/null)" ] || { echo "the release is not stripped"; exit 1; }
echo "stripped: $(stat -c %s "$exe") bytes"

echo "== $exe: icon, version information and manifest"
resources=build-win32/resources
rm -rf "$resources"
mkdir -p "$resources"
# The icon: the committed one, every size of it.
wrestool -x --type=14 "$exe" >"$resources/program.ico"
sizes=$(icotool -l "$resources/program.ico" | sed -n 's/.*--width=\([0-9]*\).*/\1/p' | tr '\n' ' ')
echo "icon sizes: $sizes"
[ "$sizes" = "16 24 32 48 64 256 " ] || { echo "the icon lacks a size"; exit 1; }
mkdir "$resources/held" "$resources/committed"
icotool -x -o "$resources/held" "$resources/program.ico"
icotool -x -o "$resources/committed" res/tarnwick.ico
for image in "$resources/committed"/*; do
  cmp -s "$image" "$resources/held/$(basename "$image" | sed 's/^tarnwick_/program_/')" ||
    { echo "the icon is not res/tarnwick.ico"; exit 1; }
done
# The version information: the version CMake holds, the licence's copyright line.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-win32/CMakeCache.txt)
copyright=$(grep -m1 '^Copyright ' LICENSE)
company=$(sed -n 's/^set(TARNWICK_VENDOR "\(.*\)")$/\1/p' CMakeLists.txt)
strings=$(wrestool -x --raw --type=16 "$exe" | strings -el | tr '\n' '|')
echo "version information: $strings"
for pair in "FileVersion|$version|" "ProductVersion|$version|" "ProductName|Tarnwick|" \
  "OriginalFilename|Tarnwick.exe|" "InternalName|Tarnwick|" "LegalCopyright|$copyright|" \
  "CompanyName|$company|" "FileDescription|Tarnwick: "; do
  grep -qF "|$pair" <<<"|$strings" || { echo "the version information lacks $pair"; exit 1; }
done
# The manifest, resource 1 of type 24: Windows refuses to start a program whose manifest is not
# well-formed XML, where Wine may not.
manifest=$(wrestool -x --raw --type=24 --name=1 "$exe")
xmllint --noout - <<<"$manifest" || { echo "the manifest is not well-formed"; exit 1; }
for line in '<requestedExecutionLevel level="asInvoker"' \
  '<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>' \
  '<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>' \
  '<supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>' \
  '<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>' \
  '>true/pm</dpiAware>' '>PerMonitorV2</dpiAwareness>' '>true</longPathAware>' \
  'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' \
  "version=\"${version}.0\""; do
  grep -qF "$line" <<<"$manifest" || { echo "the manifest lacks $line"; exit 1; }
done
echo "manifest: asInvoker, Windows 7 to 11, per-monitor DPI, long paths, common controls 6"

export LANG=C.UTF-8 WINEARCH=win32 WINEDEBUG=-all WINEPREFIX="$PWD/build-win32/wineprefix"
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== creating the Wine prefix"
  timeout 300 wineboot -i >/dev/null 2>&1 || true
  timeout 120 wineserver -w
  [ -f "$WINEPREFIX/system.reg" ] || { echo "wineboot made no prefix"; exit 1; }
  timeout 60 wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
    >/dev/null 2>&1
fi
# One server for every run that follows, ended when this script ends. A server that a program
# started lives on for a few seconds after its last program ends, and a program that connects as
# it goes fails with "recvmsg: Connection reset by peer": so every earlier server of this prefix
# (the prefix's creation, the program just above, an earlier run of this script) is ended and
# waited for, and only then is the persistent one started.
echo "== starting the Wine server"
wineserver -k 2>/dev/null || true # status 1: no server was running
timeout 120 wineserver -w
trap 'wineserver -k 2>/dev/null || true; timeout 120 wineserver -w || true' EXIT
wineserver -p || { echo "the Wine server did not start"; exit 1; }
# It is up when a program runs under it. Wine's own background processes start with the first
# program of a server; started here, they do not hold on to the output of the test runs that
# follow (ctest would wait for them). The end-to-end tests see a message box in Wine's relay
# trace of MessageBoxW, and in nothing else of it.
timeout 120 wine reg add 'HKCU\Software\Wine\Debug' /v RelayInclude /t REG_SZ \
  /d user32.MessageBoxW /f >/dev/null 2>&1 </dev/null || { echo "no Wine program runs"; exit 1; }

echo "== unit tests under Wine"
ctest --test-dir build-win32 --output-on-failure --timeout 300

echo "== end-to-end tests of $exe under Wine"
TARNWICK_RUNNER="timeout 60 wine" TARNWICK_PROGRAM="$PWD/$exe" \
  TARNWICK_HOLD_OPEN="$PWD/build-win32/tests/hold_open.exe" build/tests/end_to_end_test

echo "== the Windows zip"
(cd build-win32 && cpack -G ZIP >/dev/null && ls Tarnwick-*-win32.zip)
