// Test helper: a second process on one registry lock (RegistryLock), for the
// lock's own tests (launcher: support/registry_lock_helper_process.h). It is
// built with its own copy of the lock with ORV_REGISTRY_LOCK_STEPS, whose
// Release calls RegistryLockStep below at each of its steps.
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
//   stopat <event> <ready> <step>
//                               takes the lock and leaves it, but stops at
//                               the step of Release named by its number
//                               (RegistryLock::ReleaseStep): sets the ready
//                               event there and waits for quit (the test
//                               kills it there, or lets it finish)
#include <windows.h>

#include <cstdlib>
#include <string>

#include "base/scoped_handle.h"
#include "registry/registry_lock.h"
#include "support/ready_helper_process.h"

namespace orv {

namespace {

// The step of Release at which stopat stops, and its ready event.
int stop_step = -1;
const char* stop_ready = nullptr;

bool Entered(RegistryLock::Entry entry) {
  return entry == RegistryLock::kEntered || entry == RegistryLock::kTakenOver;
}

}  // namespace

void RegistryLockStep(RegistryLock::ReleaseStep step) {
  if (static_cast<int>(step) == stop_step) ReadyThenAwaitQuit(stop_ready, 0);
}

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
  if (command == "stopat" && argc >= 5) {
    RegistryLock lock;
    if (!lock.Create(event_name) || !lock.CanTakeOver() || !Entered(lock.Acquire(1000)))
      return 1;
    stop_step = std::atoi(argv[4]);
    stop_ready = ready;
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
