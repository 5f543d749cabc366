#!/usr/bin/env bash
# Runs every test: the Windows build under Wine (one persistent wineserver for
# the whole run) and the native sanitizer build with its fuzz targets.
#   usage: scripts/test.sh          (from anywhere; builds into ./build-win and
#          ./build-native; ORV_BUILD=<folder> picks another Windows build folder)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

"$top/scripts/bootstrap.sh"

jobs=$(nproc)
win=${ORV_BUILD:-build-win}
native=build-native

cmake -S . -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-i686-mingw.cmake" >/dev/null
cmake --build "$win" -j "$jobs"

CC=clang CXX=clang++ cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build "$native" -j "$jobs"

status=0
# The wine_start/wine_stop fixture starts and stops the wineserver.
# Under heavy load Wine itself now and then crashes a program at exit, after
# its tests have passed (SIGSEGV inside Wine's process teardown, a few in a
# thousand runs); a failed test program is therefore run once more. Its first
# failure still shows in the output.
ctest --test-dir "$win" --output-on-failure -j "$jobs" --repeat until-pass:2 || status=1
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$native" --output-on-failure -j "$jobs" || status=1
exit $status
