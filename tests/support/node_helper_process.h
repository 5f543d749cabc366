// Test support: runs node_helper.exe (beside the test program) as a
// node in its own process, talks to it through its standard input and output,
// and ends it when it goes if it still runs. Test-only.
//
//   NodeHelperProcess helper({L"--group", L"ORVTNODE1", L"--module", L"7102"});
//   ASSERT_TRUE(helper.Started());         // read its "node ..." line
//   helper.Command("send 0 7101 ORVTNODE1");
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace orv {

class NodeHelperProcess {
 public:
  // `restart_arguments`, when given, go into ORV_NODE_HELPER_ARGS of the
  // helper's environment, separated by blanks: what a copy of it restarted
  // without a command line runs with. `exe`: the helper of another build, by
  // its full path.
  explicit NodeHelperProcess(const std::vector<std::wstring>& arguments,
                             const std::vector<std::wstring>& restart_arguments = {},
                             const wchar_t* exe = L"node_helper.exe") {
    std::wstring restart;
    for (const std::wstring& argument : restart_arguments)
      restart += (restart.empty() ? L"" : L" ") + argument;
    if (!restart.empty()) SetEnvironmentVariableW(L"ORV_NODE_HELPER_ARGS", restart.c_str());
    const bool created = child_.Start(exe, arguments, ChildProcess::kPipeInputOutput);
    if (!restart.empty()) SetEnvironmentVariableW(L"ORV_NODE_HELPER_ARGS", nullptr);
    if (!created) return;
    const std::string line = child_.ReadLine();
    unsigned id = 0, port = 0;
    unsigned long pid = 0;
    if (std::sscanf(line.c_str(), "node %u %x %lu", &id, &port, &pid) == 3) {
      node_id_ = id;
      port_ = port;
    }
  }

  ~NodeHelperProcess() { child_.QuitOrTerminate("quit", 5000); }
  NodeHelperProcess(const NodeHelperProcess&) = delete;
  NodeHelperProcess& operator=(const NodeHelperProcess&) = delete;

  // True when the helper runs and announced its node.
  bool Started() const { return child_.Started() && port_ != 0; }
  DWORD Pid() const { return child_.Pid(); }
  uint32_t NodeId() const { return node_id_; }
  uint32_t Port() const { return port_; }
  HANDLE Handle() const { return child_.Handle(); }

  // One command line; the helper answers each with one line (without its
  // line break here).
  std::string Command(const std::string& command) { return child_.Command(command); }

  // Stops the node and waits for the process to end.
  bool Quit() {
    child_.Command("quit");
    return child_.WaitExit(10000);
  }

  // Ends the process at once, leaving its node record behind.
  bool Kill() { return child_.Terminate(1, 10000); }

 private:
  ChildProcess child_;
  uint32_t node_id_ = 0;
  uint32_t port_ = 0;
};

}  // namespace orv
