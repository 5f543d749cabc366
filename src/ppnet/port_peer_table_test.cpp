// A node's sends against the reference state service in a process of its
// own that is absent, killed or suspended: what SendMessageTo reports, the
// process handle it hands out for the port that took the frame, and the
// not-awaited sends that skip a port whose send timed out until a probe
// finds it answering again.
#include "ppnet/port_peer_table.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "message/command_table.h"
#include "support/state_service_process.h"
#include "support/test_client_node.h"
#include "support/trace_capture.h"

namespace orv {

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A not-awaited request of the state client (SetGameInfo2's record).
bool SendGameInfo(TestClientNode& node, SendMode mode, SentToProcesses* sent_to = nullptr) {
  CommandTraits<kCmdSetGameInfo>::Request request;
  return node.SendMessageTo(&request, 0, 0x10001, "GROUPQUICK200", mode, sent_to);
}

// NtSuspendProcess stops every thread of the process, as a debugger or a
// hung machine would; SuspendThread of one thread would leave the others.
class SuspendedProcess {
 public:
  explicit SuspendedProcess(DWORD pid)
      : process_(OpenProcess(PROCESS_SUSPEND_RESUME, FALSE, pid)) {
    Call("NtSuspendProcess");
  }
  ~SuspendedProcess() { Resume(); }
  void Resume() {
    if (process_ == nullptr) return;
    Call("NtResumeProcess");
    CloseHandle(process_);
    process_ = nullptr;
  }
  bool Opened() const { return process_ != nullptr; }

 private:
  void Call(const char* name) {
    using Fn = LONG(WINAPI*)(HANDLE);
    Fn fn = reinterpret_cast<Fn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
    if (fn != nullptr && process_ != nullptr) fn(process_);
  }
  HANDLE process_;
};

TEST(PortPeerTable, ASendThatReachesNoServiceFails) {
  TestClientNode node;
  ASSERT_TRUE(node.Join());
  SentToProcesses sent_to;
  const Clock::time_point start = Clock::now();
  EXPECT_FALSE(SendGameInfo(node, SendMode::kAwaited, &sent_to));
  EXPECT_FALSE(SendGameInfo(node, SendMode::kNotAwaited, &sent_to));
  EXPECT_LT(MsSince(start), 100.0);
  EXPECT_EQ(sent_to.count, 0u);
}

// The handle names the service's process and is signalled once it is
// killed; later sends fail at once (its window went with it). A service
// started anew is reached by the same node.
TEST(PortPeerTable, TheProcessBehindThePortEndsWithTheServiceAndANewOneIsUsed) {
  TestClientNode node;
  ASSERT_TRUE(node.Join());
  HANDLE watched = nullptr;
  {
    StateServiceProcess service;
    ASSERT_TRUE(service.WaitReady());
    SentToProcesses sent_to;
    ASSERT_TRUE(SendGameInfo(node, SendMode::kAwaited, &sent_to));
    ASSERT_EQ(sent_to.count, 1u);
    watched = sent_to.processes[0];
    EXPECT_EQ(GetProcessId(watched), service.Pid());
    EXPECT_EQ(WaitForSingleObject(watched, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    // A steady send hands out the same handle: nothing is opened again.
    SentToProcesses again;
    ASSERT_TRUE(SendGameInfo(node, SendMode::kNotAwaited, &again));
    EXPECT_EQ(again.processes[0], watched);

    HANDLE killer = OpenProcess(PROCESS_TERMINATE, FALSE, service.Pid());
    ASSERT_NE(killer, nullptr);
    ASSERT_TRUE(TerminateProcess(killer, 9));
    CloseHandle(killer);
    EXPECT_EQ(WaitForSingleObject(watched, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
    const Clock::time_point start = Clock::now();
    EXPECT_FALSE(SendGameInfo(node, SendMode::kAwaited));
    EXPECT_FALSE(SendGameInfo(node, SendMode::kNotAwaited));
    EXPECT_LT(MsSince(start), 100.0);
  }
  node.ForgetProcess(watched);
  StateServiceProcess restarted;
  ASSERT_TRUE(restarted.WaitReady());
  SentToProcesses sent_to;
  ASSERT_TRUE(SendGameInfo(node, SendMode::kNotAwaited, &sent_to));
  ASSERT_EQ(sent_to.count, 1u);
  EXPECT_EQ(GetProcessId(sent_to.processes[0]), restarted.Pid());
}

// One send times out (500 ms); the not-awaited sends after it fail at once
// while awaited ones keep their time-out; once the service runs again a probe
// clears the mark within about 500 ms and not-awaited sends go through again.
TEST(PortPeerTable, AHungServiceCostsNotAwaitedSendsOneTimeOut) {
  StateServiceProcess service;
  ASSERT_TRUE(service.WaitReady());
  TestClientNode node;
  ASSERT_TRUE(node.Join());
  ASSERT_TRUE(SendGameInfo(node, SendMode::kNotAwaited));
  {
    SuspendedProcess suspended(service.Pid());
    ASSERT_TRUE(suspended.Opened());
    Clock::time_point start = Clock::now();
    EXPECT_TRUE(SendGameInfo(node, SendMode::kNotAwaited)) << "a time-out still queues the frame";
    EXPECT_GE(MsSince(start), 400.0);
    {
      TraceCapture cap(kTraceWarning);
      start = Clock::now();
      for (int i = 0; i < 20; ++i) EXPECT_FALSE(SendGameInfo(node, SendMode::kNotAwaited)) << i;
      EXPECT_LT(MsSince(start), 100.0);
      bool skipped_line = false;
      for (const std::string& line : cap.Messages())
        skipped_line = skipped_line || line.find("did not answer,skipped\n") != std::string::npos;
      EXPECT_TRUE(skipped_line);
    }
    start = Clock::now();
    EXPECT_TRUE(SendGameInfo(node, SendMode::kAwaited));
    EXPECT_GE(MsSince(start), 400.0) << "an awaited send keeps its time-out";
    // Still hung: the probe thread's asks time out and change nothing.
    Sleep(1200);
    start = Clock::now();
    EXPECT_FALSE(SendGameInfo(node, SendMode::kNotAwaited));
    EXPECT_LT(MsSince(start), 50.0);
    suspended.Resume();
  }
  const Clock::time_point resumed = Clock::now();
  bool sent = false;
  while (!sent && MsSince(resumed) < 3000) {
    sent = SendGameInfo(node, SendMode::kNotAwaited);
    if (!sent) Sleep(20);
  }
  EXPECT_TRUE(sent);
  EXPECT_LT(MsSince(resumed), 1600.0);
}

}  // namespace

}  // namespace orv
