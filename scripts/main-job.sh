#!/usr/bin/env bash
# The main job: builds the Windows build and runs the demo program, which
# loads orvlumenclient.dll as a game does, creates both clients, shows their
# size queries and IsServerAlive, and releases them; then shows the log lines
# the DLL wrote beside itself.
#   usage: scripts/main-job.sh          (from anywhere; builds into ./build-win)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

"$top/scripts/bootstrap.sh"

win=build-win
cmake -S . -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-i686-mingw.cmake" >/dev/null
if ! cmake --build "$win" -j "$(nproc)" >"$win/main-job-build.log" 2>&1; then
  tail -n 60 "$win/main-job-build.log"
  exit 1
fi

prefix="$top/$win/wineprefix"
"$top/scripts/wine-prefix.sh" start "$prefix"
trap '"$top/scripts/wine-prefix.sh" stop "$prefix"' EXIT

bin="$top/$win/bin"
echo "== orvdemo: orvlumenclient.dll loaded like a game loads it"
status=0
WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win32 DISPLAY= \
  wine "$bin/orvdemo.exe" </dev/null | tr -d '\r' || status=$?

# The DLL logs beside itself: logs/<day>/<module>_<pid>.log and _imp.log.
day=$(find "$bin/logs" -mindepth 1 -maxdepth 1 -type d 2>/dev/null | sort | tail -n 1)
if [ -n "$day" ]; then
  newest=$(ls -t "$day"/orvlumenclient.dll_*_imp.log 2>/dev/null | head -n 1 || true)
  if [ -n "$newest" ]; then
    echo "== its important log, ${newest#"$top/"}"
    tr -d '\r' <"$newest"
  fi
fi
exit $status
