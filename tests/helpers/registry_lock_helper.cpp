// Test helper: a second process on one registry lock (RegistryLock), for the
// lock's own tests (launcher: support/registry_lock_helper_process.h).
//   registry_lock_helper <command> <event name> <ready event> [arguments...]
// Exit code 0 when the command's work succeeded, 1 when not, 2 on bad
// arguments.
//   holdlock <event> <ready>    takes the lock, sets the ready event and
//                               holds the lock until "<ready>-quit" (up to a
//                               minute), then leaves it
//   waitlock <event> <ready> <time-out>
//                               sets the ready event, then waits for the
//                               lock; exits at once, 0 when it got in (and
//                               left again), 1 when its wait timed out
//   eventonly <event> <ready>   holds only the bare event until quit, as a
//                               participant that knows nothing of ours would
#include <windows.h>

#include <cstdlib>
#include <string>

#include "base/scoped_handle.h"
#include "registry/registry_lock.h"
#include "support/ready_helper_process.h"

namespace orv {

namespace {

bool Entered(RegistryLock::Entry entry) {
  return entry == RegistryLock::kEntered || entry == RegistryLock::kTakenOver;
}

}  // namespace

int RegistryLockHelperMain(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string command = argv[1];
  const char* event_name = argv[2];
  const char* ready = argv[3];

  if (command == "holdlock") {
    RegistryLock lock;
    if (!lock.Create(event_name)) return ReadyThenAwaitQuit(ready, 1);
    const bool entered = Entered(lock.Acquire(1000));
    const int code = ReadyThenAwaitQuit(ready, entered ? 0 : 1);
    if (entered) lock.Release();
    return code;
  }
  if (command == "waitlock" && argc >= 5) {
    RegistryLock lock;
    if (!lock.Create(event_name)) return 2;
    ScopedHandle ready_event(CreateEventA(nullptr, TRUE, FALSE, ready));
    SetEvent(ready_event.Get());
    if (!Entered(lock.Acquire(static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 0)))))
      return 1;
    lock.Release();
    return 0;
  }
  if (command == "eventonly") {
    ScopedHandle event(CreateEventA(nullptr, FALSE, TRUE, event_name));
    const bool entered = WaitForSingleObject(event.Get(), 1000) == WAIT_OBJECT_0;
    const int code = ReadyThenAwaitQuit(ready, entered ? 0 : 1);
    if (entered) SetEvent(event.Get());
    return code;
  }
  return 2;
}

}  // namespace orv

int main(int argc, char** argv) {
  return orv::RegistryLockHelperMain(argc, argv);
}
