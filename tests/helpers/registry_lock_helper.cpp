// Test helper: a second process on one registry lock (RegistryLock), for the
// lock's own tests (launcher: support/registry_lock_helper_process.h). The
// instants inside an entry or a release that the lock passes through in one
// go are reached with the lock's own objects (support/registry_lock_objects.h)
// and the same system calls the lock makes.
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
//   stopat <event> <ready> <instant>
//                               stops at an instant of a hold (Instant below):
//                               sets the ready event there and waits for quit
//                               (the test kills it there, or lets it go on,
//                               and then it leaves the lock as the lock would)
#include <windows.h>

#include <cstdlib>
#include <string>

#include "base/scoped_handle.h"
#include "registry/registry_lock.h"
#include "support/ready_helper_process.h"
#include "support/registry_lock_objects.h"

namespace orv {

namespace {

bool Entered(RegistryLock::Entry entry) {
  return entry == RegistryLock::kEntered || entry == RegistryLock::kTakenOver;
}

// Where stopat stops (its number on the command line).
enum Instant {
  kGranted = 0,  // the wait for all returned, W not stamped yet
  kSet = 1,      // the release's request handled, the mutex not let go yet
  kSplit = 2,    // the release's set done, its take not (a suspension split it)
};

int StopAt(const char* event_name, const char* ready, int instant) {
  RegistryLock lock;
  if (!lock.Create(event_name) || !lock.CanTakeOver()) return 1;
  RegistryLockObjects own(event_name);
  if (!own.Valid()) return 1;
  bool ok = false;
  switch (instant) {
    case kGranted: ok = own.Grab(1000) == WAIT_OBJECT_0; break;
    case kSet: ok = Entered(lock.Acquire(1000)) && own.SetAndTake(); break;
    case kSplit: ok = Entered(lock.Acquire(1000)) && own.SetOnly(); break;
    default: return 2;
  }
  const int code = ReadyThenAwaitQuit(ready, ok ? 0 : 1);
  if (!ok) return code;
  // Let go on: the rest of the release, as the lock does it.
  if (instant == kGranted) own.SetAndTake();
  if (instant == kSplit) own.Take(1);
  own.ClearOwner(RegistryLock::OwnStamp());
  own.ReleaseMutexHeld();
  return code;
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
  if (command == "stopat" && argc >= 5) return StopAt(event_name, ready, std::atoi(argv[4]));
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
