// Test support: runs orv-state-service.exe (beside the test program) with the
// given options, collects its standard output line by line on a thread of its
// own, and stops it through its stop event. Test-only.
//
//   ServiceProcess service(L"--journal x.txt");
//   ASSERT_TRUE(service.WaitReady());     // its "ready node ..." line
//   service.RequestStop(); service.WaitExit(10000, &code);
#pragma once

#include <windows.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/scoped_handle.h"
#include "testsupport/child_process.h"

namespace orv {

class ServiceProcess {
 public:
  // `creation_flags` go to CreateProcessW as they are.
  explicit ServiceProcess(const std::wstring& arguments, DWORD creation_flags = 0) {
    if (!child_.Start(L"orv-state-service.exe", arguments, ChildProcess::kInheritInput, 0,
                      creation_flags)) {
      return;
    }
    reader_ = std::thread([this] { ReadLines(); });
  }

  ~ServiceProcess() {
    if (child_.StillRunning()) {
      RequestStop();
      if (!child_.WaitExit(10000)) TerminateProcess(child_.Handle(), 1);
    }
    if (reader_.joinable()) reader_.join();
  }
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  // Waits for the ready line and takes the node id, its port and the UDP
  // port from it.
  bool WaitReady(DWORD wait_ms = 20000) {
    std::string line;
    if (!WaitLine("ready ", wait_ms, &line)) return false;
    unsigned id = 0, port = 0, udp_port = 0;
    unsigned long pid = 0;
    if (std::sscanf(line.c_str(), "ready node %u port %x pid %lu udp %u", &id, &port, &pid,
                    &udp_port) != 4)
      return false;
    node_id_ = id;
    port_ = port;
    udp_port_ = udp_port;
    return pid == child_.Pid() && id != 0 && port != 0 && udp_port != 0 && udp_port <= 0xFFFF;
  }

  // The first line that starts with `prefix`, waited for up to `wait_ms`.
  bool WaitLine(const std::string& prefix, DWORD wait_ms, std::string* found) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(wait_ms), [&] {
      for (const std::string& line : lines_) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
          *found = line;
          return true;
        }
      }
      return false;
    });
  }

  // Every line so far, and whether the output has ended.
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> guard(lock_);
    return lines_;
  }

  bool RequestStop() {
    const std::wstring name = L"orv-state-service-stop-" + std::to_wstring(child_.Pid());
    ScopedHandle stop(OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str()));
    return stop.Valid() && SetEvent(stop.Get());
  }

  // True when the process ended within `wait_ms`; its exit code then, with
  // all of its output read.
  bool WaitExit(DWORD wait_ms, DWORD* code) {
    if (!child_.Started() || !child_.WaitExit(wait_ms)) return false;
    child_.GetExitCode(code);
    if (reader_.joinable()) reader_.join();
    return true;
  }

  DWORD Pid() const { return child_.Pid(); }
  uint32_t NodeId() const { return node_id_; }
  uint32_t Port() const { return port_; }
  uint32_t UdpPort() const { return udp_port_; }

 private:
  // The reader thread: one line at a time until the child's output closes.
  void ReadLines() {
    std::string line;
    char c = 0;
    DWORD got = 0;
    while (ReadFile(child_.Output(), &c, 1, &got, nullptr) && got == 1) {
      if (c == '\r') continue;
      if (c != '\n') {
        line += c;
        continue;
      }
      std::lock_guard<std::mutex> guard(lock_);
      lines_.push_back(line);
      line.clear();
      changed_.notify_all();
    }
  }

  ChildProcess child_;
  uint32_t node_id_ = 0;
  uint32_t port_ = 0;
  uint32_t udp_port_ = 0;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  std::thread reader_;
};

}  // namespace orv
