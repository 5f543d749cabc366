# The one version of the project, x.y.z from project(... VERSION) in the top
# CMakeLists.txt, for every place that shows it:
#   orv_version: an interface library; its users include "orv_version.h"
#     (ORV_VERSION_MAJOR, _MINOR, _PATCH and ORV_VERSION_STRING). Both builds.
#   orv_version_resource(target DESCRIPTION text): stamps a Windows binary
#     with a VERSIONINFO resource (file and product version, description,
#     original file name), configured from the one template version.rc.in.
#   the public header: include/orvlumenclient.h.in configured into
#     ${ORV_PUBLIC_HEADER} (ORVLUMENCLIENT_VERSION_MAJOR, _MINOR, _PATCH and
#     _STRING), what the library, its callers and the SDK take;
#   the SDK's README: sdk/README.md.in configured into ${ORV_SDK_README}.
configure_file(${CMAKE_CURRENT_LIST_DIR}/orv_version.h.in
               ${CMAKE_BINARY_DIR}/generated/orv_version.h @ONLY)
set(ORV_PUBLIC_HEADER_DIR ${CMAKE_BINARY_DIR}/include)
set(ORV_PUBLIC_HEADER ${ORV_PUBLIC_HEADER_DIR}/orvlumenclient.h)
configure_file(${PROJECT_SOURCE_DIR}/include/orvlumenclient.h.in ${ORV_PUBLIC_HEADER} @ONLY)
set(ORV_SDK_README ${CMAKE_BINARY_DIR}/sdk/README.md)
configure_file(${PROJECT_SOURCE_DIR}/sdk/README.md.in ${ORV_SDK_README} @ONLY)
add_library(orv_version INTERFACE)
target_include_directories(orv_version INTERFACE ${CMAKE_BINARY_DIR}/generated)

set(ORV_VERSION_RC_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/version.rc.in)

function(orv_version_resource target)
  cmake_parse_arguments(A "" "DESCRIPTION" "" ${ARGN})
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY")
    set(ORV_RC_FILETYPE VFT_DLL)
    set(ORV_RC_FILE_NAME ${target}${CMAKE_SHARED_LIBRARY_SUFFIX})
  else()
    set(ORV_RC_FILETYPE VFT_APP)
    set(ORV_RC_FILE_NAME ${target}${CMAKE_EXECUTABLE_SUFFIX})
  endif()
  set(ORV_RC_DESCRIPTION ${A_DESCRIPTION})
  set(ORV_RC_INTERNAL_NAME ${target})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${ORV_VERSION_RC_TEMPLATE} ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
