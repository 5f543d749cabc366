// Test support: runs answer_forger.exe (answer_forger.cpp, beside the test
// program), a process that sends a client answers nobody asked for, and
// collects how many it sent. Test-only.
//
//   AnswerForgerProcess forger;
//   ASSERT_TRUE(forger.Start("state", port, kCmdGetLoginState3, 1, 1000, 0));
//   ... the client works meanwhile ...
//   EXPECT_GT(forger.Finish(), 0);
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "testsupport/child_process.h"

namespace orv {

class AnswerForgerProcess {
 public:
  AnswerForgerProcess() = default;
  ~AnswerForgerProcess() { child_.QuitOrTerminate("stop", 10000); }
  AnswerForgerProcess(const AnswerForgerProcess&) = delete;
  AnswerForgerProcess& operator=(const AnswerForgerProcess&) = delete;

  // `kind` "state" (port: the receiver window's handle value) or "web" (a
  // UDP port). Rounds of `count` answers under first, first + 1, ...; with
  // `rounds` 0 until Finish. True once it has begun sending.
  bool Start(const char* kind, uint32_t port, uint32_t command, uint32_t first, uint32_t count,
             uint32_t rounds) {
    char arguments[128];
    std::snprintf(arguments, sizeof arguments, "%s %u %x %u %u %u", kind, port, command, first,
                  count, rounds);
    const std::string text = arguments;
    return child_.Start(L"answer_forger.exe", std::wstring(text.begin(), text.end()),
                        ChildProcess::kPipeInput) &&
           child_.ReadLine() == "started";
  }

  // Stops a run without a round count, waits for the end of any run and
  // returns the number of answers sent, or -1.
  long long Finish() {
    const std::string line = child_.Command("stop");
    long long sent = -1;
    child_.WaitExit(10000);
    if (std::sscanf(line.c_str(), "sent %lld", &sent) != 1) {
      DWORD code = 0;
      child_.GetExitCode(&code);
      std::fprintf(stderr, "answer_forger said \"%s\", exit code %08lx\n", line.c_str(), code);
      return -1;
    }
    return sent;
  }

 private:
  ChildProcess child_;
};

}  // namespace orv
