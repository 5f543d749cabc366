#!/usr/bin/env bash
# The main job: builds the 32-bit and the 64-bit Windows build, installs both
# SDKs and builds the 32-bit one's examples against it as a game developer
# does, starts the 32-bit SDK's reference state service, runs the examples (C,
# C++ on a thread of its own, LoadLibrary, a frame loop through the
# non-blocking helper), and then a short session with the
# SDK's orvctl, which loads orvlumenclient.dll as a game does: the state
# client (set, get, list, client key, game info, delete, get again), then the
# web client (set, get, list, client key, delete). Then a short session of the
# 64-bit SDK's orvctl with its DLL against the same service. Shows the node
# registry, stops the service and prints what happened: each step, the
# service's journal of the requests it received and its closing report. Exits
# non-zero when a step that should succeed fails.
#   usage: scripts/main-job.sh          (from anywhere; builds into ./build-win
#          and ./build-win64; ORV_BUILD=<folder> picks another 32-bit build
#          folder, the 64-bit one is <folder>64)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"

"$top/scripts/bootstrap.sh"

win=${ORV_BUILD:-build-win}
cmake -S . -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-i686-mingw.cmake" >/dev/null
if ! cmake --build "$win" -j "$(nproc)" >"$win/main-job-build.log" 2>&1; then
  tail -n 60 "$win/main-job-build.log"
  exit 1
fi
prefix=$(cd "$win" && pwd)/wineprefix

# The SDK as a game developer takes it: installed, and the examples built
# against it with find_package.
sdk=$(cd "$win" && pwd)/sdk
examples=$(cd "$win" && pwd)/examples
rm -rf "$sdk"
if ! { cmake --install "$win" --prefix "$sdk" &&
       "$top/scripts/build-examples.sh" "$sdk" "$top/cmake/toolchain-i686-mingw.cmake" \
         "$examples"; } >"$win/main-job-sdk.log" 2>&1; then
  tail -n 60 "$win/main-job-sdk.log"
  exit 1
fi

# The 64-bit build, in the same (64-bit) Wine prefix.
win64=${win}64
cmake -S . -B "$win64" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-x86_64-mingw.cmake" \
  -DORV_WINEPREFIX="$prefix" >/dev/null
if ! cmake --build "$win64" -j "$(nproc)" >"$win64/main-job-build.log" 2>&1; then
  tail -n 60 "$win64/main-job-build.log"
  exit 1
fi
sdk64=$(cd "$win64" && pwd)/sdk
rm -rf "$sdk64"
if ! cmake --install "$win64" --prefix "$sdk64" >"$win64/main-job-sdk.log" 2>&1; then
  tail -n 60 "$win64/main-job-sdk.log"
  exit 1
fi

export WINEPREFIX="$prefix" WINEDEBUG=-all WINEARCH=win64 DISPLAY=
# A wineserver that already runs for this prefix is used and left running.
. "$top/scripts/use-wineserver.sh"
use_wineserver "$prefix"

# The programs as the SDKs ship them; their logs stay in the SDKs' bin/.
bin=$sdk/bin
bin64=$sdk64/bin
# Relative to the service's working folder ($top), so Wine needs no mapping.
journal="$win/main-job-journal.txt"
service_out="$win/main-job-service.txt"
rm -f "$journal" "$service_out"

steps=()
failed=0
# step EXPECT TITLE PROGRAM ARGS...: runs one program (a name in the 32-bit
# SDK's bin, or a path), shows its output, and records the outcome; EXPECT
# "ok" counts a failure, "any" only reports it.
step() {
  local expect=$1 title=$2 program=$3
  shift 3
  [[ $program == */* ]] || program=$bin/$program
  echo "== $title"
  local code=0
  wine "$program" "$@" </dev/null 2>&1 | tr -d '\r' || code=$?
  if [ "$code" -eq 0 ]; then
    steps+=("ok      $title")
  elif [ "$expect" = ok ]; then
    steps+=("FAILED  $title (exit $code)")
    failed=$((failed + 1))
  else
    steps+=("-       $title (exit $code, not counted)")
  fi
  echo
}

echo "== starting the reference state service: orv-state-service.exe --journal $journal"
wine "$bin/orv-state-service.exe" --journal "$journal" </dev/null >"$service_out" 2>&1 &
service_job=$!
pid=
for _ in $(seq 1 150); do
  pid=$(tr -d '\r' <"$service_out" | sed -n 's/^ready .* pid \([0-9]*\).*/\1/p' | head -n 1)
  [ -n "$pid" ] && break
  kill -0 "$service_job" 2>/dev/null || break
  sleep 0.2
done
if [ -z "$pid" ]; then
  echo "the service did not get ready:"
  tr -d '\r' <"$service_out"
  exit 1
fi
tr -d '\r' <"$service_out"
echo

account=(player-1 "Spiel ü")
step ok "example c: the state client through the C view (set, get, list, delete)" \
  "$examples/c/orv_example_c.exe"
step ok "example cpp: the state client on a thread of its own, owned by a unique_ptr" \
  "$examples/cpp/orv_example_cpp.exe"
step ok "example load_library: the web client through LoadLibrary and GetProcAddress" \
  "$examples/load_library/orv_example_load_library.exe"
step ok "example async_game_loop: a frame loop that never waits, through orvlumenclient_async.hpp" \
  "$examples/async_game_loop/orv_example_async_game_loop.exe"
step ok "alive: IsServerAlive" orvctl.exe alive
step ok "set: SetLoginState2" orvctl.exe set "${account[@]}" 1 2 3 "hello from the main job"
step ok "get: GetLoginState2" orvctl.exe get "${account[@]}"
step ok "get --long: GetLoginState3" orvctl.exe get --long "${account[@]}"
step ok "list: GetAccountList2" orvctl.exe list
step ok "clientkey: GetClientVKey" orvctl.exe clientkey "${account[@]}"
step ok "gameinfo: SetGameInfo" orvctl.exe gameinfo 100 200 300 400 "Game" "Main window"
step ok "windowgameinfo: SetWindowGameInfo with flag 0x101" orvctl.exe windowgameinfo 1 2 3 0x101
step ok "delete: DelLoginState2" orvctl.exe delete "${account[@]}"
step ok "get again: the state is gone" orvctl.exe get --long "${account[@]}"

# The web client finds the service by the UDP port it records.
step ok "csport: the service's UDP port for the web client" orvctl.exe csport
web_account=web-user
step ok "web-set: SetLoginState" orvctl.exe web-set "$web_account" "$web_account" 7 8 9 "web text"
step ok "web-get: GetLoginState" orvctl.exe web-get "$web_account"
step ok "web-list: GetAccountList" orvctl.exe web-list
step ok "web-clientkey: GetClientVKey, 2000 ms" orvctl.exe web-clientkey "$web_account" 2000
step ok "web-delete: DelLoginState" orvctl.exe web-delete "$web_account" "$web_account"

# The 64-bit DLL's clients against the same (32-bit) service.
orvctl64=$bin64/orvctl.exe
account64=(player-64 "Spiel 64")
step ok "64-bit alive: IsServerAlive" "$orvctl64" alive
step ok "64-bit set: SetLoginState2" "$orvctl64" set "${account64[@]}" 4 5 6 "hello from 64 bits"
step ok "64-bit get --long: GetLoginState3" "$orvctl64" get --long "${account64[@]}"
step ok "64-bit list: GetAccountList2" "$orvctl64" list
step ok "64-bit delete: DelLoginState2" "$orvctl64" delete "${account64[@]}"
step ok "64-bit web-set: SetLoginState" "$orvctl64" web-set "$web_account" "$web_account" 1 2 3 "web 64"
step ok "64-bit web-get: GetLoginState" "$orvctl64" web-get "$web_account"
step ok "64-bit web-delete: DelLoginState" "$orvctl64" web-delete "$web_account" "$web_account"

step ok "nodes: the node registry of GROUPQUICK200 while the service runs" orvctl.exe nodes

echo "== stopping the service (pid $pid)"
code=0
wine "$bin/orv-state-service.exe" --stop "$pid" </dev/null 2>&1 | tr -d '\r' || code=$?
wait "$service_job" || code=$?
if [ "$code" -eq 0 ]; then steps+=("ok      the service stopped"); else
  steps+=("FAILED  the service stopped (exit $code)"); failed=$((failed + 1)); fi
echo
step any "nodes: after the stop (its node record is removed)" orvctl.exe nodes

echo "== what happened"
echo "-- the service's output"
tr -d '\r' <"$service_out"
echo "-- the service's journal, one line per request"
tr -d '\r' <"$journal" 2>/dev/null || echo "(no journal)"
echo "-- the steps"
printf '%s\n' "${steps[@]}"
if [ "$failed" -ne 0 ]; then
  echo "$failed step(s) failed"
  exit 1
fi
echo "all steps that should succeed did"
