// How the service is told to stop: Ctrl-C (or Ctrl-Break, or closing its
// console) and the named event "orv-state-service-stop-<pid>", which
// `orv-state-service --stop <pid>` (or any program) sets.
#pragma once

#include <windows.h>

#include <string>

#include "base/scoped_handle.h"

namespace orv {

class StopSignal {
 public:
  StopSignal() = default;
  // Takes the console handler away again.
  ~StopSignal();
  StopSignal(const StopSignal&) = delete;
  StopSignal& operator=(const StopSignal&) = delete;

  // The event's name for a process id.
  static std::wstring EventName(DWORD process_id);

  // Creates this process's event and installs the console handler; one
  // instance per process.
  bool Create();
  // Blocks the calling thread until a stop is asked for.
  void Wait();
  // Tells a console handler that is holding a closing console open that the
  // service has shut down.
  void Finished();

  // Sets the event of the service in `process_id` and waits up to `wait_ms`
  // for that process to end. False when there is no such service or it did
  // not end in time.
  static bool Request(DWORD process_id, DWORD wait_ms);

 private:
  // A thread the system starts for the console event.
  static BOOL WINAPI OnConsoleEvent(DWORD event);

  ScopedHandle stop_;
  ScopedHandle finished_;
  bool handler_installed_ = false;
};

}  // namespace orv
