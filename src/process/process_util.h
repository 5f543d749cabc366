// Stateless operations on other processes, given by process id. The liveness
// test answers "alive" whenever it cannot decide, so that no registry record
// is dropped and no process restarted on doubt.
//
// Free of <windows.h>: a handle is a HANDLE (void*), access masks and process
// ids are DWORDs (uint32_t). Any thread may call any operation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv {

class CProcessUtil {
 public:
  // The one liveness test of the library: a 2 ms wait on the process, falling
  // back to a process snapshot when it cannot be opened or the wait says it ended.
  static bool IsProcessAlive3(uint32_t pid);
  // Snapshot walk; true when the id is listed or the snapshot fails.
  static bool IsProcessAlive(uint32_t pid);
  // Opens the process, retrying once with the debug privilege enabled. The
  // caller closes the handle (e.g. with ScopedHandle). Null on failure.
  static void* GetProcessHandleFromPID(uint32_t pid, uint32_t access);
  // Full path of the process's main executable into `buffer` (capacity in
  // characters, terminator included). False on any failure, including a path
  // that does not fit; then the buffer holds an empty string.
  static bool GetProcessFullNameFromPID(uint32_t pid, wchar_t* buffer, size_t capacity);
  // Terminates the process with exit code 0.
  static bool KillProcessByPID(uint32_t pid);
  // Enables (or disables) "SeDebugPrivilege" in this process's token, opened
  // with `token_access`. True when the token could be opened and adjusted.
  static bool EnableCurrentProcessPriv(uint32_t token_access, bool enable);
};

}  // namespace orv
