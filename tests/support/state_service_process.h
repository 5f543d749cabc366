// Test support: the one launcher of the reference state service,
// orv-state-service.exe (beside the running program, or another build's by
// its full path), for the tests and the benchmarks. Starts it with the given options and, when asked, a journal of
// its own; collects its output line by line on a reader thread of its own;
// takes the node id and ports from its ready line; stops it through its stop
// event, and when it goes ends it if it still runs. The object belongs to
// the thread that made it; only the line list is shared with the reader.
// Test-only.
//
//   StateServiceProcess service({L"--delay", L"300"}, StateServiceProcess::kOwnJournal);
//   ASSERT_TRUE(service.WaitReady());     // its "ready node ..." line
//   ... service.WaitForJournalLines(1) ...
//   EXPECT_TRUE(service.Stop());          // a clean exit
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/child_process.h"

namespace orv {

class StateServiceProcess {
 public:
  // kOwnJournal: "--journal <file>" goes before the arguments, a fresh file
  // in the temporary folder that Journal() reads and that is removed again.
  enum JournalFile { kNoJournal, kOwnJournal };

  // `exe`: another build's service by its full path. `creation_flags` go to
  // CreateProcessW as they are.
  explicit StateServiceProcess(const std::vector<std::wstring>& arguments = {},
                               JournalFile journal = kNoJournal,
                               const wchar_t* exe = L"orv-state-service.exe",
                               DWORD creation_flags = 0);
  // Stops it when it still runs (ends it when it does not stop in time).
  ~StateServiceProcess();
  StateServiceProcess(const StateServiceProcess&) = delete;
  StateServiceProcess& operator=(const StateServiceProcess&) = delete;

  // True when it started.
  bool Started() const { return child_.Started(); }
  // Waits for the ready line and takes the node id, its port and the UDP
  // port from it; true when the line names this process and real ports.
  bool WaitReady(DWORD wait_ms = 20000);

  // The first line that starts with `prefix`, waited for up to `wait_ms` or
  // until its output ends.
  bool WaitLine(const std::string& prefix, DWORD wait_ms, std::string* found);
  // Every line of its output so far, without line breaks.
  std::vector<std::string> Lines();

  // Sets its stop event; false when there is none (yet, or any more).
  bool RequestStop();
  // True when the process ended within `wait_ms`; its exit code then, with
  // all of its output read.
  bool WaitExit(DWORD wait_ms, DWORD* code);
  // Asks it to stop and waits up to 10 s, else ends it; true after a clean
  // exit (status 0).
  bool Stop();
  // Ends it at once (TerminateProcess), as a crash would: no clean-up of
  // its own runs. True when it ended within `wait_ms`.
  bool Kill(DWORD wait_ms = 10000) { return child_.Terminate(1, wait_ms); }
  // True while the process has not ended.
  bool StillRunning() { return child_.StillRunning(); }

  DWORD Pid() const { return child_.Pid(); }
  uint32_t NodeId() const { return node_id_; }
  uint32_t Port() const { return port_; }
  uint32_t UdpPort() const { return udp_port_; }

  // The own journal's lines so far, without their line breaks.
  std::vector<std::string> Journal() const;
  // Waits up to `wait_ms` for at least `count` journal lines (requests whose
  // answer nobody awaits are journaled a moment after they were sent).
  std::vector<std::string> WaitForJournalLines(size_t count, DWORD wait_ms = 3000) const;

 private:
  // The reader thread: one line at a time until the child's output closes.
  void ReadLines();

  ChildProcess child_;
  std::wstring journal_;  // empty without an own journal
  uint32_t node_id_ = 0;
  uint32_t port_ = 0;
  uint32_t udp_port_ = 0;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  bool output_ended_ = false;
  std::thread reader_;
};

// The request fields of a journal line: what follows its header fields
// ("cmd=.. seq=.. id=.. module=.. size=.. "), answer word included.
std::string JournalFields(const std::string& line);

// The journal lines of one command ("cmd=0x20001023").
std::vector<std::string> JournalLinesOf(const std::vector<std::string>& journal,
                                        unsigned int command);

}  // namespace orv
