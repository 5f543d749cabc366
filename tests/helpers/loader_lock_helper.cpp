// Test helper, a DLL: its DllMain, which runs under the loader lock, waits
// until the test lets it go (support/loader_lock_holder.h). Meanwhile no new
// thread of the process gets to run its own code (a thread's start takes the
// loader lock too), as when a game loads a DLL on another thread while it
// creates a client.
//   On load: signals "orv-loader-lock-held-<pid>", then waits (at most 20 s)
//   for "orv-loader-lock-release-<pid>"; both events are the test's.
#include <windows.h>

#include <cwchar>

namespace {

HANDLE OpenTestEvent(const wchar_t* what, DWORD access) {
  wchar_t name[64];
  std::swprintf(name, 64, L"orv-loader-lock-%ls-%lu", what, GetCurrentProcessId());
  return OpenEventW(access, FALSE, name);
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  HANDLE held = OpenTestEvent(L"held", EVENT_MODIFY_STATE);
  HANDLE release = OpenTestEvent(L"release", SYNCHRONIZE);
  if (held != nullptr) SetEvent(held);
  if (release != nullptr) WaitForSingleObject(release, 20000);
  if (held != nullptr) CloseHandle(held);
  if (release != nullptr) CloseHandle(release);
  return TRUE;
}
