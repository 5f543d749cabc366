#!/usr/bin/env bash
# Runs the benchmark: builds the Windows build, starts its wineserver, runs
# orv_bench.exe (which starts the reference state service itself unless one
# runs) and prints its figures, plus the wineserver's CPU time during the
# benchmark's idle phase (Wine does its message and socket work there).
#   usage: bench/run.sh [--iterations N]     (builds into ./build-win;
#          ORV_BUILD=<folder> picks another build folder)
#          bench/run.sh --torture [options]  runs the registry lock torture
#          (lock_torture.exe, options in bench/lock_torture.cpp) instead
#          bench/run.sh --hold [rows]  how long one call holds its thread when
#          the service cannot answer (orv_hold_bench.exe, rows in
#          bench/hold_bench.cpp) instead
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

win=${ORV_BUILD:-build-win}
. "$top/bench/build.sh"
build_bench

prefix=$(cd "$win" && pwd)/wineprefix
# A wineserver that already runs for this prefix is used and left running.
. "$top/scripts/use-wineserver.sh"
use_wineserver "$prefix"

if [ "${1:-}" = --torture ] || [ "${1:-}" = --hold ]; then
  program=lock_torture.exe
  [ "$1" = --hold ] && program=orv_hold_bench.exe
  shift
  WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64 DISPLAY= \
    wine "$win/test-bin/$program" "$@" </dev/null
  exit
fi

# The prefix's wineserver works in a folder .../server-<device>-<inode> of it.
server_dir=$(printf 'server-%x-%x' "$(stat -c %d "$prefix")" "$(stat -c %i "$prefix")")
server_pid=
for pid in $(pgrep wineserver || true); do
  case "$(readlink "/proc/$pid/cwd" 2>/dev/null)" in */"$server_dir") server_pid=$pid ;; esac
done
# utime + stime of a process in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
ticks_per_s=$(getconf CLK_TCK)

idle_start=
status=0
while IFS= read -r line; do
  line=${line%$'\r'}
  printf '%s\n' "$line"
  if [ -n "$server_pid" ]; then
    case "$line" in
      Idle:*) idle_start=$(cpu_ticks "$server_pid") ;;
      "  CPU "*)
        if [ -n "$idle_start" ]; then
          used=$(( $(cpu_ticks "$server_pid") - idle_start ))
          awk -v t="$used" -v hz="$ticks_per_s" 'BEGIN {
            printf "  wineserver meanwhile: %.0f ms = %.3f%% of one core (it serves every\n", t * 1000 / hz, t * 100 / hz / 5
            printf "  program of the prefix, the state service included)\n" }'
        fi
        ;;
    esac
  fi
done < <(WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64 DISPLAY= \
           wine "$win/test-bin/orv_bench.exe" "$@" </dev/null 2>&1 || echo "orv_bench failed: $?")
