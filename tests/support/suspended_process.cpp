#include "support/suspended_process.h"

#include <tlhelp32.h>

namespace orv {

SuspendedProcess::SuspendedProcess(DWORD pid) {
  ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot.Valid()) return;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot.Get(), &entry); more;
       more = Thread32Next(snapshot.Get(), &entry)) {
    if (entry.th32OwnerProcessID != pid) continue;
    ScopedHandle thread(OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID));
    if (thread.Valid() && SuspendThread(thread.Get()) != static_cast<DWORD>(-1)) {
      threads_.push_back(std::move(thread));
    }
  }
}

void SuspendedProcess::Resume() {
  for (ScopedHandle& thread : threads_) ResumeThread(thread.Get());
  threads_.clear();
}

}  // namespace orv
