// ClientCalls: the calls in progress on a client object and its release, so
// that a release at any moment is safe. A game may release a client during
// one of its own calls: from a window procedure that a wait serves (a sent
// message whose handler shuts the game's subsystems down), or from another
// thread. The release then ends the waits in progress (they return 0 with
// ERROR_OPERATION_ABORTED), and the object is freed by the last call to
// leave it, never under a frame that still uses it.
//
// Threads: Scope on the thread of each call, Release on any thread. One
// atomic word: the calls in progress, and whether the release came.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "client/call_error.h"
#include "diag/tracer.h"

namespace orv {

class ClientCalls {
 public:
  // Around each call of an interface slot, before anything else runs.
  class Scope {
   public:
    explicit Scope(ClientCalls& calls);
    // The last call to leave a released object frees it.
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ClientCalls& calls_;
  };

  // Ends the waits in progress and frees the object now (true), or, while
  // calls are in progress, when the last one leaves (false). A second
  // release does nothing (false).
  bool Release();

 protected:
  ClientCalls() = default;
  ~ClientCalls() = default;

  // One slot's call: its reason for the caller (CallError, set last), its
  // Scope, its scope trace under `trace_name` (none for null), and no C++
  // exception leaving it (the caller may come from another compiler with
  // another unwinder): one that escapes (an allocation that failed) is the
  // call's failure, 0.
  template <class Operation>
  int Call(const char* trace_name, Operation&& operation) {
    const CallError error;
    const Scope scope(*this);
    try {
      if (trace_name == nullptr) return operation();
      ORV_TRACE_SCOPE(trace_name);
      return operation();
    } catch (...) {
      return CallError::Fail(ERROR_NOT_ENOUGH_MEMORY);
    }
  }

  // Any thread: every wait of the client ends (and any later one at once).
  virtual void AbortWaits() = 0;
  // Frees the object (delete this).
  virtual void DestroyNow() = 0;

 private:
  static constexpr uint32_t kReleased = 1;
  static constexpr uint32_t kOneCall = 2;
  std::atomic<uint32_t> state_{0};
};

}  // namespace orv
