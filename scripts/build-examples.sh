#!/usr/bin/env bash
# Builds every example of an SDK (its examples/ folder) against that SDK, as a
# game developer does: each is a CMake project of its own that finds the
# package with find_package(orvlumenclient CONFIG). Used by the main job and
# by the SDK test (tests/sdk).
#   usage: build-examples.sh SDK TOOLCHAIN OUT
#          SDK: an installed or unpacked SDK; TOOLCHAIN: a CMake toolchain
#          file (cmake/toolchain-*-mingw.cmake); OUT: a folder that gets one
#          build folder per example, the program and the DLL in it.
# Exits non-zero, with the failed step's output, when an example does not
# configure or build.
set -euo pipefail
sdk=$(cd "$1" && pwd)
toolchain=$2
out=$3
mkdir -p "$out"
for project in "$sdk"/examples/*/; do
  name=$(basename "$project")
  log="$out/$name.log"
  if ! { cmake -S "$project" -B "$out/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
           -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_PREFIX_PATH="$sdk" &&
         cmake --build "$out/$name"; } >"$log" 2>&1; then
    echo "build-examples: the example $name did not build:" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
done
