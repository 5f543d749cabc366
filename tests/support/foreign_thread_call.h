// Test helper: runs a call on a thread of its own, as a game that calls a
// client on the wrong thread does, and bounds how long it may block: a call
// still blocked after the bound is reported and its thread ended.
//
//   const ForeignThreadCall call = CallOnAnotherThread([&] { return f(); }, 5000);
//   EXPECT_TRUE(call.returned);
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "support/trace_line_matcher.h"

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

// An awaited operation of a client made on this thread, called on another:
// it returns 0 at once, logs "<tag> Wrong thread,<that thread>,<this
// thread>\n" at Error under `function` and sends nothing.
inline void ExpectRefusedOnAnotherThread(const std::function<int()>& call,
                                         const std::string& function, const std::string& tag) {
  TraceCapture cap;
  const ForeignThreadCall foreign = CallOnAnotherThread(call, 5000);
  ASSERT_TRUE(foreign.returned) << "still blocked after 5 s";
  EXPECT_EQ(foreign.result, 0);
  EXPECT_LT(foreign.elapsed_ms, 1000u);
  EXPECT_TRUE(HasLine(cap, "Error", function,
                      tag + " Wrong thread," + std::to_string(foreign.thread_id) + "," +
                          std::to_string(GetCurrentThreadId()) + "\n"));
  for (const std::string& message : OwnMessages(cap)) {
    EXPECT_EQ(message.find("SendMessage"), std::string::npos) << message;
    EXPECT_EQ(message.find("Wait"), std::string::npos) << message;
  }
}

}  // namespace orv
