# The SDK a game developer takes, from `cmake --install <build>` or from the
# archive that CPack makes (`cmake --build <build> --target package`:
# orvlumenclient-<version>-win32.zip in the 32-bit build, -win64.zip in the
# 64-bit one). Both have one layout:
#   bin/        orvlumenclient.dll, orv-state-service.exe, orvctl.exe, each
#               without debug information, which is in <file>.debug beside it
#   include/    orvlumenclient.h, orvlumenclient_async.hpp (header-only C++:
#               the clients on a worker thread, for a game thread that must
#               not wait)
#   lib/        orvlumenclient.lib (MSVC), liborvlumenclient.dll.a (MinGW),
#               orvlumenclient.def
#   lib/cmake/orvlumenclient/  the CMake package (orvlumenclient-config.cmake.in)
#   examples/   the example programs, each a CMake project using the package
#   docs/protocol.md  the bytes on the wires and in shared memory
#   README.md   the SDK's own (sdk/README.md.in, with the version filled in
#               by version.cmake):
#               the quick start, the fields,
#               the traps, a summary of the header's blocking and error tables
#               (tests/sdk/sdk_readme_test.cpp holds them against the header)
#   CHANGELOG.md
# The binaries install themselves (orv_product), the import libraries and the
# .def with the DLL (src/client); this file adds the rest and the archive.
# Nothing of the tests goes in: they and their logs live in test-bin/.
if(NOT ORV_WIN)
  return()
endif()

include(CMakePackageConfigHelpers)
set(package_dir lib/cmake/orvlumenclient)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/orvlumenclient-config.cmake.in
  ${CMAKE_BINARY_DIR}/package/orvlumenclient-config.cmake
  INSTALL_DESTINATION ${package_dir})
# A program of the other bitness finds this SDK unsuitable (the version file
# compares the size of a pointer) and looks on.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/orvlumenclient-config-version.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/orvlumenclient-config.cmake
              ${CMAKE_BINARY_DIR}/package/orvlumenclient-config-version.cmake
        DESTINATION ${package_dir})

install(FILES ${ORV_PUBLIC_HEADER} ${PROJECT_SOURCE_DIR}/include/orvlumenclient_async.hpp
        DESTINATION include)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples)
install(FILES ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${ORV_SDK_README} DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/docs/protocol.md DESTINATION docs)

set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
if(ORV_X64)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_SYSTEM_NAME win32)
endif()
# The archive's name without .zip, also the one folder in it.
set(ORV_SDK_PACKAGE_NAME ${PROJECT_NAME}-${PROJECT_VERSION}-${CPACK_SYSTEM_NAME})
set(CPACK_PACKAGE_FILE_NAME ${ORV_SDK_PACKAGE_NAME})
set(CPACK_GENERATOR ZIP)
include(CPack)
