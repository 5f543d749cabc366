# Sourced by bench/run.sh and bench/server_requests.sh (they set $top and
# $win): configures and builds the 32-bit Windows build as scripts/test.sh
# does, its output in $win/bench-build.log, shown only when the build fails.
build_bench() {
  cmake -S . -B "$win" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/toolchain-i686-mingw.cmake" >/dev/null
  if ! cmake --build "$win" -j "$(nproc)" >"$win/bench-build.log" 2>&1; then
    tail -n 60 "$win/bench-build.log"
    exit 1
  fi
}
