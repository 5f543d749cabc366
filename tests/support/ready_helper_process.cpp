/*
 * Signals one named event, then blocks until its quit counterpart is set.
 */
#include "support/ready_helper_process.h"

namespace orv {

int ReadyThenAwaitQuit(const char* ready, int code) {
  ScopedHandle ready_event(CreateEventA(nullptr, TRUE, FALSE, ready));
  ScopedHandle quit(CreateEventA(nullptr, TRUE, FALSE, (std::string(ready) + "-quit").c_str()));
  SetEvent(ready_event.Get());
  // The wait's result is ignored: a timeout also returns `code`.
  WaitForSingleObject(quit.Get(), 60000);
  return code;
}

}  // namespace orv
