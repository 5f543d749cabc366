// Test support: runs the reference state service, orv-state-service.exe
// (beside the test program), with a journal of its own, waits for its ready
// line, and stops it through its stop event when it goes. Test-only.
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

class StateServiceProcess {
 public:
  explicit StateServiceProcess(const std::wstring& arguments = std::wstring()) {
    static int runs = 0;
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring exe(path, length);
    exe = exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"orv-state-service.exe";
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    journal_ = std::wstring(temp) + L"orv-state-journal-" + std::to_wstring(GetCurrentProcessId()) +
               L"-" + std::to_wstring(++runs) + L".txt";
    DeleteFileW(journal_.c_str());
    std::wstring command = L"\"" + exe + L"\" --journal \"" + journal_ + L"\" " + arguments;

    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE our_in = nullptr, child_out = nullptr;
    if (!CreatePipe(&our_in, &child_out, &inherit, 1 << 16)) return;
    ScopedHandle child_out_owner(child_out);
    from_child_.Reset(our_in);
    SetHandleInformation(our_in, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = child_out;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &info)) {
      return;
    }
    process_.Reset(info.hProcess);
    CloseHandle(info.hThread);
    pid_ = info.dwProcessId;
    child_out_owner.Reset();  // the child's end only: a read ends when it exits
    ready_ = ReadLine().rfind("ready node ", 0) == 0;
  }

  ~StateServiceProcess() { Stop(); }
  StateServiceProcess(const StateServiceProcess&) = delete;
  StateServiceProcess& operator=(const StateServiceProcess&) = delete;

  // True when the service runs and its node answers.
  bool Ready() const { return ready_; }

  // Asks the service to stop and waits for it; true after a clean exit.
  bool Stop() {
    if (!process_.Valid()) return false;
    bool clean = false;
    const std::wstring name = L"orv-state-service-stop-" + std::to_wstring(pid_);
    ScopedHandle stop(OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str()));
    if (stop.Valid()) SetEvent(stop.Get());
    if (WaitForSingleObject(process_.Get(), 10000) == WAIT_OBJECT_0) {
      DWORD code = 1;
      GetExitCodeProcess(process_.Get(), &code);
      clean = code == 0;
    } else {
      TerminateProcess(process_.Get(), 1);
      WaitForSingleObject(process_.Get(), 5000);
    }
    process_.Reset();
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
  std::string ReadLine() {
    std::string line;
    char c = 0;
    DWORD got = 0;
    while (ReadFile(from_child_.Get(), &c, 1, &got, nullptr) && got == 1 && c != '\n') line += c;
    return line;
  }

  ScopedHandle process_;
  ScopedHandle from_child_;
  DWORD pid_ = 0;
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
