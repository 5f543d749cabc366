#!/usr/bin/env bash
# Counts the wineserver requests of one call of each kind that orv_bench
# measures. Every Win32 call that needs the wineserver (a message sent, a
# wait, a socket read, an event set) is one request, and under Wine they are
# most of a round trip's cost. A wineserver of its own, started here with its
# request trace on (wineserver -d1) in a prefix of its own, serves one run of
# `orv_bench --requests N`, which runs each kind N times between two named
# events; the requests that the benchmark, the state service and the echo
# helper make between the two marks, divided by N, are the figure.
#   usage: bench/server_requests.sh [N [orv_bench options]]   (default 200;
#          builds ./build-win first; ORV_BUILD=<folder> picks another build
#          folder; --service EXE counts another service beside orv_bench)
# The prefix is <build>/wineprefix-requests, made on first use; the trace is
# left in <build>/bench-results/server-requests.log.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
calls=${1:-200}
shift || true

win=${ORV_BUILD:-build-win}
. "$top/bench/build.sh"
build_bench

export WINEPREFIX=$(cd "$win" && pwd)/wineprefix-requests
export WINEDEBUG=-all WINEARCH=win64 WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot -i </dev/null >/dev/null 2>&1
  wineserver -w
fi
# The trace needs a server started with it: one that runs already is not ours.
server_dir=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
for pid in $(pgrep wineserver || true); do
  case "$(readlink "/proc/$pid/cwd" 2>/dev/null)" in
    */"$server_dir")
      echo "a wineserver runs for $WINEPREFIX already; stop it first" >&2
      exit 1
      ;;
  esac
done
mkdir -p "$win/bench-results"
trace=$win/bench-results/server-requests.log
out=$win/bench-results/server-requests.out
wineserver -f -d1 2>"$trace" </dev/null &
server=$!
trap 'wineserver -k 2>/dev/null || true; wait "$server" 2>/dev/null || true' EXIT
sleep 0.5
wine "$win/test-bin/orv_bench.exe" --requests "$calls" "$@" </dev/null >"$out" 2>&1 || true
tr -d '\r' <"$out" | grep -E '^requests:|^no |failed' || true
wineserver -k 2>/dev/null || true
wait "$server" 2>/dev/null || true
trap - EXIT

# Threads map to processes by the first thread's reply (pid, tid) and by the
# thread that asked for a new thread (its process gets the new tid).
awk -v calls="$calls" -v out="$out" '
  BEGIN {
    while ((getline line < out) > 0) {
      sub(/\r$/, "", line)
      if (line ~ /^requests: pids /) {
        split(line, f, " ")
        watched[sprintf("%04x", f[4])] = "bench"
        if (f[6] != 0) watched[sprintf("%04x", f[6])] = "service"
        if (f[8] != 0) watched[sprintf("%04x", f[8])] = "echo"
      } else if (line ~ /^requests: kind [0-9]+ / && line !~ /^requests: kind [0-9]+ failed /) {
        k = line; sub(/^requests: kind /, "", k)
        index_ = k; sub(/ .*/, "", index_)
        name = k; sub(/^[0-9]+ /, "", name)
        kind_name[index_] = name
        order[++kinds] = index_
      } else if (line ~ /^requests: count [0-9]+ [0-9]+/) {
        split(line, f, " ")
        calls_of[f[3]] = f[4]
      }
    }
  }
  {
    tid = $1; sub(/:$/, "", tid)
  }
  /: init_first_thread\(\) = / {
    if (match($0, /pid=[0-9a-f]+/)) {
      pid = substr($0, RSTART + 4, RLENGTH - 4)
      if (match($0, /tid=[0-9a-f]+/)) pid_of[substr($0, RSTART + 4, RLENGTH - 4)] = pid
    }
    next
  }
  /: new_thread\(\) = / {
    if (match($0, /tid=[0-9a-f]+/)) pid_of[substr($0, RSTART + 4, RLENGTH - 4)] = pid_of[tid]
    next
  }
  /: create_event\( .*orv-bench-begin-/ {
    if (match($0, /orv-bench-begin-[0-9]+/)) { current = substr($0, RSTART + 16, RLENGTH - 16); counting = 1 }
    next
  }
  /: create_event\( .*orv-bench-end-/ { counting = 0; next }
  counting && $2 ~ /^[a-z_]+\($/ && $0 !~ /\) = / {
    who = watched[pid_of[tid]]
    if (who == "") next
    name = $2; sub(/\($/, "", name)
    total[current]++
    by_process[current, who]++
    by_request[current, name]++
    names[name] = 1
  }
  END {
    printf "\nwineserver requests per call (%d calls of each kind; bench, service and echo helper)\n", calls
    for (i = 1; i <= kinds; ++i) {
      k = order[i]
      # The many-callers kinds give their own number of calls.
      n = (k in calls_of) ? calls_of[k] : calls
      if (n == 0) continue
      printf "  %-44s %6.1f   (bench %.1f, service %.1f, echo %.1f)\n", kind_name[k], total[k] / n,
             by_process[k, "bench"] / n, by_process[k, "service"] / n, by_process[k, "echo"] / n
      line = ""
      count = n
      n = 0
      for (name in names) if (by_request[k, name] > 0) list[++n] = sprintf("%08.1f %s", by_request[k, name] / count, name)
      # Largest first.
      for (a = 1; a <= n; ++a) for (b = a + 1; b <= n; ++b) if (list[b] > list[a]) { t = list[a]; list[a] = list[b]; list[b] = t }
      for (a = 1; a <= n; ++a) { split(list[a], p, " "); line = line sprintf(" %s %.1f", p[2], p[1] + 0) }
      printf "      %s\n", line
      delete list
    }
  }
' "$trace"
echo "trace: $trace"
