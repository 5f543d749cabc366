#!/usr/bin/env bash
# BUILD_TESTING=OFF builds what the SDK ships (the DLL, the service, orvctl)
# and the benchmarks without GoogleTest: the tree is configured in WORK with
# GoogleTest's sources pointed at a folder that does not exist, and built;
# bin/ must then hold exactly the three binaries, and no test or helper
# program may have been built. Test-only.
#   usage: build_without_tests.sh SOURCE WORK TOOLCHAIN
set -euo pipefail
source=$1 work=$2 toolchain=$3
rm -rf "$work"
if ! { cmake -S "$source" -B "$work" -G Ninja -DCMAKE_BUILD_TYPE=Release \
         -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DBUILD_TESTING=OFF \
         -DGTEST_SOURCE_DIR="$work/no-googletest" &&
       cmake --build "$work" -j 4; } >"$work.log" 2>&1; then
  tail -n 40 "$work.log" >&2
  echo "build_without_tests: the build without tests failed" >&2
  exit 1
fi
found=$(cd "$work/bin" && ls | tr '\n' ' ')
if [ "$found" != "orv-state-service.exe orvctl.exe orvlumenclient.dll " ]; then
  echo "build_without_tests: bin/ holds $found" >&2
  exit 1
fi
if ls "$work/test-bin" | grep -E '_(test|helper)\.(exe|dll)$' >&2; then
  echo "build_without_tests: test programs were built" >&2
  exit 1
fi
echo "build_without_tests: $(ls "$work/test-bin" | tr '\n' ' ')in test-bin/, no test program"
