#!/usr/bin/env bash
# The SDK as a game developer takes it, built (the programs run in
# sdk_consumer_test): installs the build, makes the SDK archive with CPack and
# unpacks it elsewhere, checks that both hold exactly the SDK's files (no
# test program, log or mark file) and that each binary is stripped with its
# debug information beside it, then builds against the unpacked archive
# (relocated, as a user's copy is): the examples with this build's MinGW
# toolchain and the MSVC-mode consumer with clang-cl and lld-link, each
# through find_package, and compiles the non-blocking helper's example in
# MSVC mode. A program of the other bitness must not take the package.
# Then the quick start of the archive's README.md, from that README
# alone: its game's two files and its cross toolchain file (which re-roots
# package searches, CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY) are cut out of
# it, the game is configured as the README says (the SDK on
# CMAKE_FIND_ROOT_PATH; CMAKE_PREFIX_PATH alone must not find it there;
# orvlumenclient_DIR must) and built; it must need no DLL but
# orvlumenclient.dll and the system's. Test-only.
#   usage: sdk_build_test.sh BUILD WORK TOOLCHAIN OTHER_TOOLCHAIN OBJDUMP
#                            OBJCOPY PACKAGE MSVC_TARGET KERNEL32_DEF
#                            MINGW_CXX CLANG
#          PACKAGE is the archive's name without .zip
#          (orvlumenclient-<version>-win32).
set -euo pipefail
build=$1 work=$2 toolchain=$3 other_toolchain=$4 objdump=$5 objcopy=$6 package=$7
msvc_target=$8 kernel32_def=$9 mingw_cxx=${10} clang=${11}
here=$(cd "$(dirname "$0")" && pwd)
top=$(cd "$here/../.." && pwd)

fail() {
  echo "sdk_build_test: $*" >&2
  exit 1
}
# run LOG COMMAND...: the command's output goes to LOG, shown when it fails.
run() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    fail "failed: $*"
  fi
}

rm -rf "$work"
mkdir -p "$work"
run "$work/install.log" cmake --install "$build" --prefix "$work/install"
run "$work/cpack.log" cpack --config "$build/CPackConfig.cmake" -B "$work/package"
[ -f "$work/package/$package.zip" ] || fail "no archive $package.zip"
mkdir -p "$work/unpacked"
(cd "$work/unpacked" && run "$work/unpack.log" cmake -E tar xf "$work/package/$package.zip")
sdk=$work/unpacked/$package
[ -d "$sdk" ] || fail "the archive does not hold the folder $package"

# Exactly these files, in the installed tree and in the archive.
expected=$work/expected-files.txt
{
  printf '%s\n' CHANGELOG.md README.md docs/protocol.md include/orvlumenclient.h \
    include/orvlumenclient_async.hpp lib/orvlumenclient.def \
    lib/orvlumenclient.lib lib/liborvlumenclient.dll.a \
    lib/cmake/orvlumenclient/orvlumenclient-config.cmake \
    lib/cmake/orvlumenclient/orvlumenclient-config-version.cmake
  for binary in orvlumenclient.dll orv-state-service.exe orvctl.exe; do
    printf 'bin/%s\nbin/%s.debug\n' "$binary" "$binary"
  done
  (cd "$top/examples" && find . -type f | sed 's|^\./|examples/|')
} | sort >"$expected"
for tree in "$work/install" "$sdk"; do
  (cd "$tree" && find . -type f | sed 's|^\./||' | sort) >"$work/found-files.txt"
  diff -u "$expected" "$work/found-files.txt" >&2 || fail "$tree holds other files than the SDK's"
done

# The README and the header carry the version, not the placeholder.
! grep -q '@PROJECT_VERSION' "$sdk/README.md" "$sdk/include/orvlumenclient.h" ||
  fail "the README or the header still holds @PROJECT_VERSION@"
version=${package#orvlumenclient-}
version=${version%-win*}
grep -qx "#define ORVLUMENCLIENT_VERSION_STRING \"$version\"" "$sdk/include/orvlumenclient.h" ||
  fail "the header's version is not the archive's ($version)"

# Each binary: its version resource, a debug link to <file>.debug and no
# debug sections; the .debug file has them.
for binary in orvlumenclient.dll orv-state-service.exe orvctl.exe; do
  file=$sdk/bin/$binary
  sections=$("$objdump" -h "$file")
  grep -q ' \.rsrc ' <<<"$sections" || fail "$binary has no resources"
  ! grep -q ' \.debug_' <<<"$sections" || fail "$binary still holds debug information"
  "$objcopy" --dump-section .gnu_debuglink="$work/debuglink" "$file" "$work/copy" ||
    fail "$binary has no debug link"
  [ "$(tr '\0' '\n' <"$work/debuglink" | head -n 1)" = "$binary.debug" ] ||
    fail "the debug link of $binary does not name $binary.debug"
  "$objdump" -h "$file.debug" | grep -q ' \.debug_info ' || fail "$binary.debug has no debug information"
done

# The examples with MinGW, against the relocated SDK; they link the MinGW
# import library.
"$top/scripts/build-examples.sh" "$sdk" "$toolchain" "$work/examples"
ninja -C "$work/examples/c" -t commands orv_example_c | grep -q "$sdk/lib/liborvlumenclient.dll.a" ||
  fail "the MinGW build of orv_example_c does not link lib/liborvlumenclient.dll.a"

# The MSVC-mode consumer: the package gives it the MSVC import library.
run "$work/msvc_consumer.log" cmake -S "$here/msvc_consumer" -B "$work/msvc_consumer" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$here/clang_cl_toolchain.cmake" \
  -DORV_MSVC_TARGET="$msvc_target" -DORV_KERNEL32_DEF="$kernel32_def" -DCMAKE_PREFIX_PATH="$sdk"
run "$work/msvc_consumer_build.log" cmake --build "$work/msvc_consumer"
ninja -C "$work/msvc_consumer" -t commands orv_msvc_consumer | grep -q "$sdk/lib/orvlumenclient.lib" ||
  fail "the MSVC-mode build does not link lib/orvlumenclient.lib"

# The non-blocking helper (include/orvlumenclient_async.hpp) in MSVC mode:
# its example compiled by clang for the MSVC target (MSVC's C++ ABI, the
# header's MSVC view) against the SDK's include/. No MSVC C++ library or
# Windows SDK is at hand, so the MinGW compiler's C++ library and Windows
# headers stand in (its own compiler headers do not: clang brings its own),
# and the object is not linked.
mingw_includes=()
while read -r dir; do
  [[ $dir =~ /lib/gcc/[^/]+/[^/]+/include(-fixed)?$ ]] || mingw_includes+=(-isystem "$dir")
done < <(echo | "$mingw_cxx" -xc++ -E -v - 2>&1 |
         sed -n '/^#include <...> search starts here:/,/^End of search list./s/^ //p')
msvc_defines=(-fgnuc-version=12)  # the MinGW headers are written for GNU compilers
[[ $msvc_target != i686* ]] || msvc_defines+=(-D_X86_)
run "$work/async_msvc.log" "$clang" -x c++ --target="$msvc_target" "${msvc_defines[@]}" \
  -std=gnu++11 -Wall -Wextra -Werror -nostdinc++ "${mingw_includes[@]}" -I"$sdk/include" \
  -c "$sdk/examples/async_game_loop/async_game_loop.cpp" -o "$work/async_game_loop_msvc.obj"

# A program of the other bitness finds the package unsuitable.
if cmake -S "$sdk/examples/c" -B "$work/other_bitness" -G Ninja \
     -DCMAKE_TOOLCHAIN_FILE="$other_toolchain" -DCMAKE_PREFIX_PATH="$sdk" \
     >"$work/other_bitness.log" 2>&1; then
  fail "a program of the other bitness took the package"
fi
grep -q 'not accepted' "$work/other_bitness.log" ||
  { tail -n 20 "$work/other_bitness.log" >&2; fail "the other bitness failed for another reason"; }
# The README's quick start, from the README alone. readme_file NAME prints the
# fenced block that follows the README's line "`NAME`:".
readme_file() {
  awk -v want="\`$1\`:" '
    $0 == want { found = 1; next }
    found == 1 && /^```/ { found = 2; next }
    found == 2 && /^```/ { exit }
    found == 2 { print }' "$sdk/README.md"
}
quick=$work/quick_start
mkdir -p "$quick/game"
for file in game/CMakeLists.txt game/game.cpp mingw-toolchain.cmake; do
  readme_file "$file" >"$quick/$file"
  [ -s "$quick/$file" ] || fail "the README has no block for $file"
done
# The README's toolchain is for a 64-bit game; for a 32-bit one it says to
# write i686 for x86_64.
case $package in
  *-win32) sed -i 's/x86_64/i686/g' "$quick/mingw-toolchain.cmake" ;;
esac
grep -q 'CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY' "$quick/mingw-toolchain.cmake" ||
  fail "the README's toolchain file does not re-root package searches"
configure_game() {
  local folder=$1
  shift
  cmake -S "$quick/game" -B "$quick/$folder" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$quick/mingw-toolchain.cmake" "$@" >"$quick/$folder.log" 2>&1
}
if configure_game prefix_only -DCMAKE_PREFIX_PATH="$sdk"; then
  fail "the re-rooting toolchain found the package on CMAKE_PREFIX_PATH alone"
fi
grep -q 'orvlumenclient' "$quick/prefix_only.log" ||
  { tail -n 20 "$quick/prefix_only.log" >&2; fail "the configure on CMAKE_PREFIX_PATH failed for another reason"; }
configure_game package_dir -Dorvlumenclient_DIR="$sdk/lib/cmake/orvlumenclient" ||
  { tail -n 20 "$quick/package_dir.log" >&2; fail "orvlumenclient_DIR does not find the package"; }
configure_game build -DCMAKE_FIND_ROOT_PATH="$sdk" ||
  { tail -n 20 "$quick/build.log" >&2; fail "the README's quick start does not configure"; }
run "$quick/build_build.log" cmake --build "$quick/build"
[ -f "$quick/build/orvlumenclient.dll" ] || fail "the quick start's build put no orvlumenclient.dll beside the game"
cmp -s "$quick/build/orvlumenclient.dll" "$sdk/bin/orvlumenclient.dll" ||
  fail "the DLL beside the game is not the SDK's"
# The game needs the DLL and system DLLs only: it is the one file to ship.
imports=$("$objdump" -p "$quick/build/game.exe" | awk '/DLL Name:/ { print tolower($3) }' | sort)
grep -qx 'orvlumenclient.dll' <<<"$imports" || fail "the game does not import orvlumenclient.dll"
others=$(grep -vxE 'orvlumenclient\.dll|kernel32\.dll|msvcrt\.dll|user32\.dll|api-ms-win-.*' <<<"$imports" || true)
[ -z "$others" ] || fail "the quick start's game needs other DLLs: $others"
echo "sdk_build_test: $package installed, packed, unpacked and built against"
