#include "process/process_util.h"

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include "base/scoped_handle.h"
#include "diag/tracer.h"

namespace orv {

bool CProcessUtil::IsProcessAlive3(uint32_t pid) {
  ORV_TRACE_SCOPE("CProcessUtil::IsProcessAlive3");
  ScopedHandle process(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (process) {
    DWORD ret = WaitForSingleObject(process.Get(), 2);
    process.Reset();
    if (ret == WAIT_TIMEOUT) return true;
    ORV_LOG(kTraceWarning, "[!P-PU-GPHFP!] pid = %u,ret = %d", pid, (int)ret);
  } else {
    DWORD code = GetLastError();
    ORV_LOG(kTraceDebug, "[!P-PU-GPHFP!] all,pid = %u,code = %u", pid, (unsigned)code);
    // 999 (ERROR_SWAPERROR) says the system could not look right now, not
    // that the process is gone.
    if (code == 999) return true;
    ORV_LOG(kTraceWarning, "[!P-PU-GPHFP!] pid = %u,code = %u", pid, (unsigned)code);
  }
  return IsProcessAlive(pid);
}

bool CProcessUtil::IsProcessAlive(uint32_t pid) {
  ORV_TRACE_SCOPE("CProcessUtil::IsProcessAlive");
  ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) {
    ORV_LOG(kTraceError, "[!PPU-IPA!] CreateToolhelp32Snapshot Failed,code = %u\n",
            (unsigned)GetLastError());
    return true;  // undecided counts as alive
  }
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
       more = Process32NextW(snapshot.Get(), &entry)) {
    if (entry.th32ProcessID == pid) return true;
  }
  ORV_LOG(kTraceWarning, "[!PPU-IPA!] Dead,%u\n", pid);
  return false;
}

void* CProcessUtil::GetProcessHandleFromPID(uint32_t pid, uint32_t access) {
  ORV_TRACE_SCOPE("CProcessUtil::GetProcessHandleFromPID");
  HANDLE process = OpenProcess(access, FALSE, pid);
  if (process) return process;
  if (!EnableCurrentProcessPriv(TOKEN_ADJUST_PRIVILEGES, true)) return nullptr;
  process = OpenProcess(access, FALSE, pid);
  if (process) return process;
  ORV_LOG(kTraceWarning, "[!P-PU-GPHFP!] pid = %u,code = %u", pid, (unsigned)GetLastError());
  return nullptr;
}

namespace {

// The image path of a process that still runs, from the process object
// rather than its memory: this works where the module list cannot be read,
// as from a 32-bit process on a 64-bit one. The process object keeps its name
// after the process has ended, so a process that no longer runs has none here,
// as it has none in its module list.
DWORD ImageNameOfRunningProcess(uint32_t pid, wchar_t* buffer, DWORD size) {
  ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
  if (!process || WaitForSingleObject(process.Get(), 0) != WAIT_TIMEOUT) return 0;
  DWORD length = size;
  if (!QueryFullProcessImageNameW(process.Get(), 0, buffer, &length)) return 0;
  return length;
}

}  // namespace

bool CProcessUtil::GetProcessFullNameFromPID(uint32_t pid, wchar_t* buffer, size_t capacity) {
  ORV_TRACE_SCOPE("CProcessUtil::GetProcessFullNameFromPID");
  if (buffer == nullptr || capacity == 0) return false;
  buffer[0] = L'\0';
  ScopedHandle process(GetProcessHandleFromPID(pid, PROCESS_QUERY_INFORMATION | PROCESS_VM_READ));
  if (!process) return false;
  DWORD size = capacity > 0x7FFFFFFF ? 0x7FFFFFFF : (DWORD)capacity;
  DWORD length = GetModuleFileNameExW(process.Get(), nullptr, buffer, size);
  DWORD code = GetLastError();
  // A 32-bit process cannot read a 64-bit one's module list (error 998).
  if (length == 0) length = ImageNameOfRunningProcess(pid, buffer, size);
  // A path that filled the whole buffer may have been cut: a cut path would
  // later be started as a different program, so it is no answer.
  if (length != 0 && length >= size - 1) {
    length = 0;
    code = ERROR_INSUFFICIENT_BUFFER;
  }
  if (length == 0) {
    buffer[0] = L'\0';
    ORV_LOG(kTraceWarning, "[!P-PU-KPBP!] pid = %u,code = %u", pid, (unsigned)code);
    return false;
  }
  return true;
}

bool CProcessUtil::KillProcessByPID(uint32_t pid) {
  ORV_TRACE_SCOPE("CProcessUtil::KillProcessByPID");
  ScopedHandle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid));
  if (!process) {
    ORV_LOG(kTraceWarning, "[!P-PU-KPBP!] default,pid = %u,code = %u", pid,
            (unsigned)GetLastError());
    if (!EnableCurrentProcessPriv(TOKEN_ALL_ACCESS, true)) return false;
    process.Reset(OpenProcess(PROCESS_ALL_ACCESS, FALSE, pid));
  }
  if (!process) {
    ORV_LOG(kTraceWarning, "[!P-PU-KPBP!] pid = %u,code = %u", pid, (unsigned)GetLastError());
    return false;
  }
  // A refused termination leaves the process running: not a success.
  if (!TerminateProcess(process.Get(), 0)) {
    ORV_LOG(kTraceWarning, "[!P-PU-KPBP!] pid = %u,code = %u", pid, (unsigned)GetLastError());
    return false;
  }
  return true;
}

bool CProcessUtil::EnableCurrentProcessPriv(uint32_t token_access, bool enable) {
  ORV_TRACE_SCOPE("CProcessUtil::EnableCurrentProcessPriv");
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), token_access, &raw)) return false;
  ScopedHandle token(raw);
  TOKEN_PRIVILEGES privileges = {};
  // Without the privilege's id there is nothing sound to adjust.
  if (!LookupPrivilegeValueW(nullptr, L"SeDebugPrivilege", &privileges.Privileges[0].Luid))
    return false;
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  // Its result is not examined: an account without the privilege gets no
  // error here, and the caller's second open decides.
  AdjustTokenPrivileges(token.Get(), FALSE, &privileges, sizeof privileges, nullptr, nullptr);
  return true;
}

}  // namespace orv
