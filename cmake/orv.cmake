# Helpers shared by every folder's CMakeLists.txt.
#
#   orv_library(name CORE|WIN SOURCES ... [DEPS ...])
#       CORE: platform-free, built in both the Windows and the native build.
#       WIN:  needs <windows.h>, built only in the Windows build.
#       Its users include its headers as "<folder under src>/<file>.h".
#   orv_test(name [CORE] SOURCES ... [DEPS ...] [RUNS ...] [LOCKS ...] [TIMEOUT s])
#       A GoogleTest program, built only with BUILD_TESTING. CORE tests run
#       in both builds, the others under Wine only. RUNS names the programs
#       and modules it starts or loads (helpers of tests/helpers, the
#       service, the DLL): they are built before it. LOCKS names CTest
#       resource locks for tests that use fixed kernel object names (they
#       then run one at a time).
#   orv_executable(name SOURCES ... [DEPS ...])
#       A Windows program (test helper, tool, service, benchmark).
#   orv_product(name DESCRIPTION text)
#       Makes the Windows binary `name` (the DLL, the service, orvctl) one
#       the SDK ships: it lands in bin/ instead of test-bin/, carries the
#       version resource (cmake/version.cmake), is installed to bin/ with its
#       debug information split off into <file>.debug
#       (cmake/strip_installed.cmake), and is copied into test-bin/ after
#       each link, where the tests and benchmarks that start or load it find
#       it beside themselves.
#   orv_fuzz(name SOURCES ... [DEPS ...] [SECONDS n])
#       A libFuzzer target in the native build, only with BUILD_TESTING; its
#       seed corpus is the folder fuzz/corpus/<name>; the test command runs
#       it for n seconds (default 10).

# The Wine prefix of the test programs. It is a 64-bit one, which runs 32-bit
# and 64-bit programs alike: the 64-bit build's tests start programs of both
# builds in it, which then share one wineserver. The test command points the
# 64-bit build at the 32-bit build's prefix.
set(ORV_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH
    "Wine prefix in which the test programs run")
set(ORV_WINEARCH win64)
set(ORV_WINE_ENV
  "WINEPREFIX=${ORV_WINEPREFIX}"
  "WINEDEBUG=-all"
  "WINEDLLOVERRIDES=mscoree,mshtml="
  "WINEARCH=${ORV_WINEARCH}")

# ORV_X64: the 64-bit Windows build. ORV_MINGW_PREFIX names its binutils,
# ORV_MSVC_TARGET the clang target of MSVC-mode test callers and
# ORV_DLLTOOL_MACHINE the machine of llvm-dlltool's import libraries.
if(ORV_WIN AND CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(ORV_X64 ON)
  set(ORV_MINGW_PREFIX x86_64-w64-mingw32)
  set(ORV_MSVC_TARGET x86_64-pc-windows-msvc)
  set(ORV_DLLTOOL_MACHINE i386:x86-64)
else()
  set(ORV_X64 OFF)
  set(ORV_MINGW_PREFIX i686-w64-mingw32)
  set(ORV_MSVC_TARGET i686-pc-windows-msvc)
  set(ORV_DLLTOOL_MACHINE i386)
endif()
if(ORV_WIN)
  find_program(ORV_OBJCOPY NAMES ${ORV_MINGW_PREFIX}-objcopy REQUIRED)
endif()

if(ORV_WIN)
  add_compile_definitions(WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
  add_compile_options(-Wall -Wextra -Wno-unused-parameter)
  # The C runtime and C++ library are linked in statically: binaries import
  # only system DLLs.
  add_link_options(-static -static-libgcc -static-libstdc++)
else()
  set(ORV_SANITIZE -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # -O1 as the sanitizers recommend: unoptimised, the registry walks and
  # record readers spend their time in calls of one-line accessors, and the
  # fuzz targets run at a third of the speed.
  add_compile_options(-Wall -Wextra -Wno-unused-parameter -g -O1 ${ORV_SANITIZE})
  add_link_options(${ORV_SANITIZE})
  # The product libraries carry libFuzzer's coverage instrumentation (edge
  # counters, comparison and indirect-call hooks), so that a fuzz target
  # sees the edges of the code it feeds, not only its own. The unit tests
  # link the same libraries: without libFuzzer the sanitizer runtime's
  # default hooks take the calls, at a small cost per edge.
  set(ORV_FUZZ_COVERAGE -fsanitize=fuzzer-no-link)
endif()

function(orv_library name kind)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(kind STREQUAL "WIN" AND NOT ORV_WIN)
    return()
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  if(ORV_FUZZ_COVERAGE)
    target_compile_options(${name} PRIVATE ${ORV_FUZZ_COVERAGE})
  endif()
  if(A_DEPS)
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  endif()
endfunction()

# A program that crashes under Wine does not always end with a failing
# status: when a thread of a windowed program faults, Wine's debugger may end
# the process with status 0. Wine's own report of the fault fails the test.
function(orv_wine_test_properties test)
  set_tests_properties(${test} PROPERTIES
    ENVIRONMENT "${ORV_WINE_ENV}"
    FIXTURES_REQUIRED wine
    FAIL_REGULAR_EXPRESSION "wine: Unhandled ")
endfunction()

function(orv_test name)
  cmake_parse_arguments(A "CORE" "TIMEOUT" "SOURCES;DEPS;RUNS;LOCKS" ${ARGN})
  if(NOT BUILD_TESTING OR (NOT A_CORE AND NOT ORV_WIN))
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS} orv_gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  if(ORV_WIN)
    orv_wine_test_properties(${name})
  endif()
  if(A_RUNS)
    add_dependencies(${name} ${A_RUNS})
  endif()
  if(A_LOCKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${A_LOCKS}")
  endif()
  if(A_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT})
  else()
    set_tests_properties(${name} PROPERTIES TIMEOUT 300)
  endif()
endfunction()

function(orv_executable name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ORV_WIN)
    return()
  endif()
  add_executable(${name} ${A_SOURCES})
  if(A_DEPS)
    target_link_libraries(${name} PRIVATE ${A_DEPS})
  endif()
endfunction()

function(orv_product name)
  cmake_parse_arguments(A "" "DESCRIPTION" "" ${ARGN})
  if(NOT ORV_WIN)
    return()
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ORV_BIN_DIR})
  orv_version_resource(${name} DESCRIPTION ${A_DESCRIPTION})
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:${name}>
            ${ORV_TEST_BIN_DIR}/$<TARGET_FILE_NAME:${name}>
    VERBATIM)
  install(TARGETS ${name} RUNTIME DESTINATION bin ARCHIVE DESTINATION lib)
  install(CODE "set(ORV_OBJCOPY [[${ORV_OBJCOPY}]])
set(ORV_STRIP_BINARY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/$<TARGET_FILE_NAME:${name}>\")
include([[${PROJECT_SOURCE_DIR}/cmake/strip_installed.cmake]])")
endfunction()

function(orv_fuzz name)
  cmake_parse_arguments(A "" "SECONDS" "SOURCES;DEPS" ${ARGN})
  if(ORV_WIN OR NOT BUILD_TESTING)
    return()
  endif()
  if(NOT A_SECONDS)
    set(A_SECONDS 10)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  if(A_DEPS)
    target_link_libraries(${name} PRIVATE ${A_DEPS})
  endif()
  set(work ${CMAKE_BINARY_DIR}/fuzz-corpus/${name})
  set(seeds ${CMAKE_SOURCE_DIR}/fuzz/corpus/${name})
  file(MAKE_DIRECTORY ${work} ${seeds})
  add_test(NAME ${name}
    COMMAND ${name} -max_total_time=${A_SECONDS} -timeout=10 -rss_limit_mb=2048
            -print_final_stats=1 ${work} ${seeds})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600 LABELS fuzz)
endfunction()
