#!/usr/bin/env bash
# Runs every test: the 32-bit and the 64-bit Windows build under Wine and the
# native sanitizer build with its fuzz targets. Both Windows builds run their
# tests in one 64-bit Wine prefix (build-win/wineprefix) under one persistent
# wineserver for the whole run; the 64-bit build's tests across bitness start
# programs of both builds there.
#   usage: scripts/test.sh          (from anywhere; builds into ./build-win,
#          ./build-win64 and ./build-native; ORV_BUILD=<folder> picks another
#          32-bit build folder, the 64-bit one is <folder>64)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

"$top/scripts/bootstrap.sh"

jobs=$(nproc)
win=${ORV_BUILD:-build-win}
win64=${win}64
native=build-native

cmake -S . -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-i686-mingw.cmake" >/dev/null
cmake --build "$win" -j "$jobs"
prefix=$(cd "$win" && pwd)/wineprefix

cmake -S . -B "$win64" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-x86_64-mingw.cmake" \
  -DORV_WINEPREFIX="$prefix" -DORV_WIN32_BIN="$(cd "$win" && pwd)/test-bin" >/dev/null
cmake --build "$win64" -j "$jobs"

CC=clang CXX=clang++ cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$native" -j "$jobs"

# The wineserver of both Windows runs is started here, and stopped at the end
# if this script started it; so each run leaves out the wine_start/wine_stop
# fixture it has for use on its own.
. "$top/scripts/use-wineserver.sh"
use_wineserver "$prefix"
without_fixture=(-E '^wine_(start|stop)$' -FA '^wine$')

# The tests of a ctest log (ctest -O) that failed and then passed when run
# again, one name a line.
passed_on_rerun() {
  awk 'match($0, /Test +#[0-9]+: [^ ]+ /) {
         name = substr($0, RSTART, RLENGTH)
         sub(/^Test +#[0-9]+: /, "", name); sub(/ $/, "", name)
         if ($0 ~ /\*\*\*/) failed[name] = 1
         else if ($0 ~ / Passed / && (name in failed)) print name
       }' "$1"
}

status=0
# Under heavy load Wine itself now and then crashes a program at exit, after
# its tests have passed (SIGSEGV inside Wine's process teardown, a few in a
# thousand runs); a failed test program is therefore run once more. Its first
# failure still shows in the output, and the programs that passed only on
# their second run are listed at the end: a fault of ours that shows only
# now and then must not pass unseen. The two runs take turns: their tests
# use the same fixed kernel object names.
rerun_report=()
for build in "$win" "$win64"; do
  log="$build/Testing/Temporary/test-run.log"
  ctest --test-dir "$build" --output-on-failure -j "$jobs" --repeat until-pass:2 \
    "${without_fixture[@]}" -O "$log" || status=1
  while read -r name; do
    rerun_report+=("  $build: $name (its first run's output: $log)")
  done < <(passed_on_rerun "$log")
done
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$native" --output-on-failure -j "$jobs" || status=1
echo
if [ ${#rerun_report[@]} -eq 0 ]; then
  echo "Every Windows test program passed on its first run."
else
  echo "Windows test programs that failed on their first run and passed on the second:"
  printf '%s\n' "${rerun_report[@]}"
fi
exit $status
