// Test support: runs msgwnd_peer_helper.exe (beside the test program), a
// window-message receiver in its own process, talks to it through its
// standard input and output, and ends it when it goes if it still runs.
// Test-only.
//
//   MsgwndPeerHelperProcess peer({L"channel", Hex(reply_port)});
//   const uint32_t port = peer.WaitPort();
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace orv {

class MsgwndPeerHelperProcess {
 public:
  explicit MsgwndPeerHelperProcess(const std::vector<std::wstring>& arguments) {
    child_.Start(L"msgwnd_peer_helper.exe", arguments, ChildProcess::kPipeInputOutput);
  }

  ~MsgwndPeerHelperProcess() { child_.QuitOrTerminate("quit", 5000); }
  MsgwndPeerHelperProcess(const MsgwndPeerHelperProcess&) = delete;
  MsgwndPeerHelperProcess& operator=(const MsgwndPeerHelperProcess&) = delete;

  bool Running() const { return child_.Started(); }
  DWORD Pid() const { return child_.Pid(); }

  // The port the peer announced ("port <hex>"), 0 when it announced none.
  uint32_t WaitPort() {
    std::string line = child_.ReadLine();
    if (line.rfind("port ", 0) != 0) return 0;
    return static_cast<uint32_t>(std::stoul(line.substr(5), nullptr, 16));
  }

  // One command line; the peer answers each with one line.
  std::string Command(const std::string& command) { return child_.Command(command); }

  // Ends the peer and waits for it: its window is gone afterwards.
  bool Quit() {
    child_.Command("quit");
    return child_.WaitExit(10000);
  }

 private:
  ChildProcess child_;
};

}  // namespace orv
