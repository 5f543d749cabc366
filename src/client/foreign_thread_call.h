// Test helper: runs a call on a thread of its own, as a game that calls a
// client on the wrong thread does, and bounds how long it may block: a call
// still blocked after the bound is reported and its thread ended.
//
//   const ForeignThreadCall call = CallOnAnotherThread([&] { return f(); }, 5000);
//   EXPECT_TRUE(call.returned);
#pragma once

#include <windows.h>

#include <functional>

namespace orv {

struct ForeignThreadCall {
  bool returned = false;
  int result = -1;
  DWORD thread_id = 0;
  DWORD elapsed_ms = 0;
};

inline ForeignThreadCall CallOnAnotherThread(const std::function<int()>& call, DWORD wait_ms) {
  struct Job {
    const std::function<int()>* call;
    int result;
    static DWORD WINAPI Run(void* self) {
      Job* job = static_cast<Job*>(self);
      job->result = (*job->call)();
      return 0;
    }
  } job{&call, -1};
  ForeignThreadCall out;
  const DWORD start = GetTickCount();
  HANDLE thread = CreateThread(nullptr, 0, &Job::Run, &job, 0, &out.thread_id);
  if (thread == nullptr) return out;
  out.returned = WaitForSingleObject(thread, wait_ms) == WAIT_OBJECT_0;
  out.elapsed_ms = GetTickCount() - start;
  if (out.returned) {
    out.result = job.result;
  } else {
    // Blocked for good: the call can only be abandoned.
    TerminateThread(thread, 1);
    WaitForSingleObject(thread, INFINITE);
  }
  CloseHandle(thread);
  return out;
}

}  // namespace orv
