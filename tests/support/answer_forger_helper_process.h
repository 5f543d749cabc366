// Test support: runs answer_forger_helper.exe
// (tests/helpers/answer_forger_helper.cpp), a process that sends a client
// answers nobody asked for, and collects how many it sent. Runs on the
// test's thread. Test-only.
//
//   AnswerForgerHelperProcess forger;
//   ASSERT_TRUE(forger.Start("state", port, kCmdGetLoginState3, 1, 1000, 0));
//   ... the client works meanwhile ...
//   EXPECT_GT(forger.Finish(), 0);
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace orv {

class AnswerForgerHelperProcess {
 public:
  AnswerForgerHelperProcess() = default;
  ~AnswerForgerHelperProcess() { child_.QuitOrTerminate("stop", 10000); }
  AnswerForgerHelperProcess(const AnswerForgerHelperProcess&) = delete;
  AnswerForgerHelperProcess& operator=(const AnswerForgerHelperProcess&) = delete;

  // `kind` "state" (port: the receiver window's handle value) or "web" (a
  // UDP port). Rounds of `count` answers under first, first + 1, ...; with
  // `rounds` 0 until Finish. True once it has begun sending.
  bool Start(const char* kind, uint32_t port, uint32_t command, uint32_t first, uint32_t count,
             uint32_t rounds) {
    until_stopped_ = rounds == 0;
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x", command);
    const std::string kind_text = kind;
    const std::vector<std::wstring> arguments = {
        std::wstring(kind_text.begin(), kind_text.end()), std::to_wstring(port),
        std::wstring(hex, hex + std::strlen(hex)),        std::to_wstring(first),
        std::to_wstring(count),                           std::to_wstring(rounds)};
    return child_.Start(L"answer_forger_helper.exe", arguments, ChildProcess::kPipeInputOutput) &&
           child_.ReadLine() == "started";
  }

  // Stops a run without a round count, waits for the end of any run and
  // returns the number of answers sent, or -1.
  long long Finish() {
    // A counted run may have ended already: its line waits in the pipe.
    const std::string line = until_stopped_ ? child_.Command("stop") : child_.ReadLine();
    long long sent = -1;
    child_.WaitExit(10000);
    if (std::sscanf(line.c_str(), "sent %lld", &sent) != 1) {
      DWORD code = 0;
      child_.GetExitCode(&code);
      std::fprintf(stderr, "answer_forger_helper said \"%s\", exit code %08lx\n", line.c_str(), code);
      return -1;
    }
    return sent;
  }

 private:
  ChildProcess child_;
  bool until_stopped_ = false;
};

}  // namespace orv
