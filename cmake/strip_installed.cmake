# Run by `cmake --install` (and so by CPack) for each binary the SDK ships,
# right after it was installed: its debug information moves to
# <binary>.debug beside it, and the binary keeps none, only a .gnu_debuglink
# section with that file's name and checksum, where debuggers look for it.
# Input: ORV_OBJCOPY (the build's objcopy), ORV_STRIP_BINARY (the installed
# file).
message(STATUS "Stripping: ${ORV_STRIP_BINARY} (debug information to ${ORV_STRIP_BINARY}.debug)")
execute_process(
  COMMAND ${ORV_OBJCOPY} --only-keep-debug ${ORV_STRIP_BINARY} ${ORV_STRIP_BINARY}.debug
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(
  COMMAND ${ORV_OBJCOPY} --strip-debug --add-gnu-debuglink=${ORV_STRIP_BINARY}.debug
          ${ORV_STRIP_BINARY}
  COMMAND_ERROR_IS_FATAL ANY)
