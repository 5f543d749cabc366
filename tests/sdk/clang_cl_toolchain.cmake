# A toolchain as an MSVC game's build has it, from the LLVM tools on this
# machine: clang-cl compiles, lld-link links, for the target
# ORV_MSVC_TARGET (i686-pc-windows-msvc or x86_64-pc-windows-msvc). No MSVC
# run-time library or Windows SDK comes with it, so CMake's check that the
# compiler links a program is left out (static libraries only). Test-only.
set(CMAKE_SYSTEM_NAME Windows)
if(ORV_MSVC_TARGET MATCHES "^x86_64")
  set(CMAKE_SYSTEM_PROCESSOR AMD64)
else()
  set(CMAKE_SYSTEM_PROCESSOR X86)
endif()
find_program(ORV_CLANG_CL NAMES clang-cl clang-cl-14 PATHS /usr/lib/llvm-14/bin REQUIRED)
set(CMAKE_C_COMPILER ${ORV_CLANG_CL})
set(CMAKE_CXX_COMPILER ${ORV_CLANG_CL})
set(CMAKE_C_COMPILER_TARGET ${ORV_MSVC_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${ORV_MSVC_TARGET})
find_program(CMAKE_LINKER NAMES lld-link lld-link-14 REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES llvm-rc llvm-rc-14 REQUIRED)
find_program(CMAKE_MT NAMES llvm-mt llvm-mt-14 REQUIRED)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORV_MSVC_TARGET)
