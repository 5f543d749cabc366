// Test support: runs the reference state service, orv-state-service.exe
// (beside the test program, or another build's by its full path), with a
// journal of its own, waits for its ready line, and stops it through its stop
// event when it goes. Test-only.
//
//   StateServiceProcess service(L"--delay 300");
//   ASSERT_TRUE(service.Ready());
//   ... service.WaitForJournalLines(1) ...
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "process/scoped_handle.h"
#include "testsupport/child_process.h"

namespace orv {

class StateServiceProcess {
 public:
  explicit StateServiceProcess(const std::wstring& arguments = std::wstring(),
                               const wchar_t* exe = L"orv-state-service.exe") {
    static int runs = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    journal_ = std::wstring(temp) + L"orv-state-journal-" + std::to_wstring(GetCurrentProcessId()) +
               L"-" + std::to_wstring(++runs) + L".txt";
    DeleteFileW(journal_.c_str());
    if (!child_.Start(exe, L"--journal \"" + journal_ + L"\" " + arguments,
                      ChildProcess::kInheritInput, 1 << 16)) {
      return;
    }
    ready_ = child_.ReadLine().rfind("ready node ", 0) == 0;
  }

  ~StateServiceProcess() { Stop(); }
  StateServiceProcess(const StateServiceProcess&) = delete;
  StateServiceProcess& operator=(const StateServiceProcess&) = delete;

  // True when the service runs and its node answers.
  bool Ready() const { return ready_; }

  // Asks the service to stop and waits for it; true after a clean exit.
  bool Stop() {
    if (!child_.Started()) return false;
    bool clean = false;
    const std::wstring name = L"orv-state-service-stop-" + std::to_wstring(child_.Pid());
    ScopedHandle stop(OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str()));
    if (stop.Valid()) SetEvent(stop.Get());
    if (child_.WaitExit(10000)) {
      DWORD code = 1;
      child_.GetExitCode(&code);
      clean = code == 0;
    } else {
      child_.Terminate(1, 5000);
    }
    child_.CloseProcess();
    DeleteFileW(journal_.c_str());
    return clean;
  }

  // The journal's lines so far, without their line breaks.
  std::vector<std::string> Journal() const {
    std::vector<std::string> lines;
    std::FILE* file = _wfopen(journal_.c_str(), L"rb");
    if (file == nullptr) return lines;
    std::string line;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
      if (c == '\n') {
        lines.push_back(line);
        line.clear();
      } else if (c != '\r') {
        line += static_cast<char>(c);
      }
    }
    std::fclose(file);
    return lines;
  }

  // Waits up to `wait_ms` for at least `count` journal lines (requests whose
  // answer nobody awaits are journaled a moment after they were sent).
  std::vector<std::string> WaitForJournalLines(size_t count, DWORD wait_ms = 3000) const {
    const DWORD start = GetTickCount();
    std::vector<std::string> lines = Journal();
    while (lines.size() < count && GetTickCount() - start < wait_ms) {
      Sleep(10);
      lines = Journal();
    }
    return lines;
  }

 private:
  ChildProcess child_;
  std::wstring journal_;
  bool ready_ = false;
};

// The request fields of a journal line: what follows its header fields
// ("cmd=.. seq=.. id=.. module=.. size=.. "), answer word included.
inline std::string JournalFields(const std::string& line) {
  const size_t size_at = line.find(" size=");
  if (size_at == std::string::npos) return std::string();
  const size_t end = line.find(' ', size_at + 1);
  return end == std::string::npos ? std::string() : line.substr(end + 1);
}

// The journal lines of one command ("cmd=0x20001023").
inline std::vector<std::string> JournalLinesOf(const std::vector<std::string>& journal,
                                               unsigned int command) {
  char prefix[32];
  std::snprintf(prefix, sizeof prefix, "cmd=0x%X ", command);
  std::vector<std::string> out;
  for (const std::string& line : journal) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

}  // namespace orv
