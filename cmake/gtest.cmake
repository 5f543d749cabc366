# GoogleTest for the tests, as the target orv_gtest_main (GoogleTest and its
# main). Needed only when BUILD_TESTING is on.
#  - Native build: the installed GoogleTest, found with find_package.
#  - Windows build: a cross build cannot link the host's libraries, so
#    GoogleTest's sources are built with the cross compiler. GTEST_SOURCE_DIR
#    names them (the folder that holds googletest/); by default it is looked
#    for where Debian's googletest package installs them.
if(ORV_WIN)
  find_path(GTEST_SOURCE_DIR NAMES googletest/CMakeLists.txt
    HINTS /usr/src/googletest
    NO_CMAKE_FIND_ROOT_PATH
    DOC "GoogleTest's sources (the folder holding googletest/), built with this build's compiler"
    REQUIRED)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${GTEST_SOURCE_DIR}/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  add_library(orv_gtest_main INTERFACE)
  target_link_libraries(orv_gtest_main INTERFACE gtest gtest_main)
else()
  find_package(GTest REQUIRED)
  add_library(orv_gtest_main INTERFACE)
  target_link_libraries(orv_gtest_main INTERFACE GTest::gtest GTest::gtest_main)
endif()
