cmake_minimum_required(VERSION 3.20)
# Reads the DLL's export and import tables with objdump and checks them: the
# DLL is of the build's architecture (FORMAT, as objdump names it: pei-i386 or
# pei-x86-64), exactly the four exports, undecorated, ordinals 1 to 4 in
# order, and imports from system DLLs only (the C and C++ run-times are linked
# in).
#   cmake -DDLL=<path> -DOBJDUMP=<objdump> -DFORMAT=<format> -P check_dll_tables.cmake

execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump -p failed on ${DLL}")
endif()
if(NOT dump MATCHES "file format ([a-z0-9-]+)")
  message(FATAL_ERROR "objdump names no file format for ${DLL}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL FORMAT)
  message(FATAL_ERROR "${DLL} is ${CMAKE_MATCH_1}, expected ${FORMAT}")
endif()
string(REPLACE "\n" ";" lines "${dump}")

set(base "")
set(section "")
set(exports "")
set(imports "")
foreach(line IN LISTS lines)
  if(line MATCHES "^Ordinal Base[ \t]+([0-9]+)")
    set(base ${CMAKE_MATCH_1})
  elseif(line MATCHES "^\\[Ordinal/Name Pointer\\] Table")
    set(section names)
  elseif(line MATCHES "^[ \t]*$")
    set(section "")
  elseif(section STREQUAL "names" AND line MATCHES "^[ \t]+\\[ *([0-9]+)\\] (.+)$")
    # The bracket holds the ordinal less the base.
    math(EXPR ordinal "${CMAKE_MATCH_1} + ${base}")
    list(APPEND exports "${ordinal}=${CMAKE_MATCH_2}")
  endif()
  if(line MATCHES "DLL Name: (.+)$")
    string(TOLOWER "${CMAKE_MATCH_1}" name)
    list(APPEND imports "${name}")
  endif()
endforeach()

set(expected "1=orvCreateStateClient;2=orvCreateWebStateClient;3=orvReleaseStateClient;4=orvReleaseWebStateClient")
list(SORT exports)
if(NOT exports STREQUAL expected)
  message(FATAL_ERROR "exports are [${exports}], expected [${expected}]")
endif()
if(NOT dump MATCHES "Export Address Table[ \t]+00000004")
  message(FATAL_ERROR "the export address table does not hold exactly four entries")
endif()

set(system_dlls kernel32.dll user32.dll advapi32.dll psapi.dll shlwapi.dll ole32.dll
    winmm.dll ws2_32.dll msvcrt.dll gdi32.dll shell32.dll oleaut32.dll rpcrt4.dll
    iphlpapi.dll version.dll)
if(NOT imports)
  message(FATAL_ERROR "no import table found")
endif()
foreach(name IN LISTS imports)
  if(NOT name IN_LIST system_dlls AND NOT name MATCHES "^api-ms-win-.*\\.dll$")
    message(FATAL_ERROR "imports ${name}, which is not a system DLL (imports: ${imports})")
  endif()
endforeach()
message(STATUS "format: ${FORMAT}")
message(STATUS "exports: ${exports}")
message(STATUS "imports: ${imports}")
