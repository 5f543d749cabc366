// Test support: the state service's datagram side played by
// web_service_helper.exe (tests/helpers/web_service_helper.cpp) in a process
// of its own, with a model of its own that the reference service does not
// have; and the journal file in which it notes every request it received.
// Runs on the test's thread. Test-only.
//
//   ServiceJournal journal;
//   WebServiceHelperProcess service;
//   ASSERT_TRUE(service.Start("GROUPQUICK200", {journal.Option(), "accounts=3"}));
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "base/scoped_handle.h"
#include "support/child_process.h"

namespace orv {

class WebServiceHelperProcess {
 public:
  WebServiceHelperProcess() = default;
  ~WebServiceHelperProcess() { Quit(); }
  WebServiceHelperProcess(const WebServiceHelperProcess&) = delete;
  WebServiceHelperProcess& operator=(const WebServiceHelperProcess&) = delete;

  // Starts the helper for `group` with its options ("mode=previous", ...)
  // and waits until it listens and has recorded its port.
  bool Start(const std::string& group, const std::vector<std::string>& options = {}) {
    static std::atomic<int> counter{0};
    const std::string tag = std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
    const std::string ready_name = "orv-websvc-ready-" + tag;
    const std::string quit_name = "orv-websvc-quit-" + tag;
    ready_.Reset(CreateEventA(nullptr, TRUE, FALSE, ready_name.c_str()));
    quit_.Reset(CreateEventA(nullptr, TRUE, FALSE, quit_name.c_str()));
    std::vector<std::wstring> arguments = {WideFromAnsi(group), WideFromAnsi(ready_name),
                                           WideFromAnsi(quit_name)};
    for (const std::string& option : options) arguments.push_back(WideFromAnsi(option));
    if (!ready_ || !quit_ || !process_.Start(L"web_service_helper.exe", arguments)) return false;
    running_ = true;
    return WaitForSingleObject(ready_.Get(), 20000) == WAIT_OBJECT_0;
  }

  // Ends the helper at once, as a crash would: its port stays recorded.
  void Kill() {
    if (!running_) return;
    running_ = false;
    process_.Terminate(9, 5000);
  }
  DWORD Pid() const { return process_.Pid(); }

  // Ends the helper; its exit code (0 after a clean quit), -1 when none ran.
  int Quit() {
    if (!running_) return -1;
    running_ = false;
    SetEvent(quit_.Get());
    const int code = process_.ExitCodeAfter(20000);
    if (code == -1) process_.Terminate(9, 5000);
    return code;
  }

 private:
  ScopedHandle ready_;
  ScopedHandle quit_;
  ChildProcess process_;
  bool running_ = false;
};

// A journal file of its own in the temporary folder, removed again.
class ServiceJournal {
 public:
  ServiceJournal() {
    static std::atomic<int> counter{0};
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    path_ = std::string(folder) + "orv-websvc-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++counter) + ".txt";
    std::remove(path_.c_str());
  }
  ~ServiceJournal() { std::remove(path_.c_str()); }

  // The helper option that names this journal.
  std::string Option() const { return "journal=" + path_; }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

 private:
  std::string path_;
};

}  // namespace orv
