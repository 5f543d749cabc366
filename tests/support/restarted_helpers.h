// Test support for protection: starts helper programs that lie beside the
// test executable and ends, when it goes, every process it started or that
// listed itself in its process log (restarted helpers append their ids there,
// see protege_helper.cpp and node_helper.cpp), as long as it still runs the
// helper's executable (a listed id may by then name an unrelated process).
// Runs on the test's thread. Test-only.
#pragma once

#include <windows.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace orv {

class RestartedHelpers {
 public:
  // `log_variable`: the environment variable through which helpers (and the
  // processes restarted from them, which inherit this environment) learn
  // where to list themselves.
  // `helper`: the executable (beside this one, or another build's by its full
  // path) whose processes it ends.
  RestartedHelpers(const wchar_t* log_variable, const wchar_t* helper)
      : log_variable_(log_variable),
        helper_(helper),
        helper_path_(ChildProcess::ProgramPath(helper)) {
    JoinKillOnExitJob();
    wchar_t dir[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, dir);
    log_path_ = std::wstring(dir) + L"orv-protect-" + std::to_wstring(GetCurrentProcessId()) +
                L"-" + std::to_wstring(++Counter()) + L".pids";
    DeleteFileW(log_path_.c_str());
    SetEnvironmentVariableW(log_variable_.c_str(), log_path_.c_str());
  }
  ~RestartedHelpers() {
    EndAll();
    SetEnvironmentVariableW(log_variable_.c_str(), nullptr);
    DeleteFileW(log_path_.c_str());
  }
  RestartedHelpers(const RestartedHelpers&) = delete;
  RestartedHelpers& operator=(const RestartedHelpers&) = delete;

  // Starts the helper; its process id, 0 on failure.
  DWORD Start(const std::vector<std::wstring>& arguments) {
    ChildProcess child;
    if (!child.Start(helper_.c_str(), arguments)) return 0;
    started_.insert(child.Pid());
    return child.Pid();
  }

  // Process ids listed in the log so far, in the order written.
  std::set<DWORD> Logged() const {
    std::set<DWORD> pids;
    FILE* log = _wfopen(log_path_.c_str(), L"r");
    if (!log) return pids;
    unsigned long pid = 0;
    while (std::fscanf(log, "%lu", &pid) == 1) pids.insert(static_cast<DWORD>(pid));
    std::fclose(log);
    return pids;
  }

  // Waits up to `timeout_ms` until `pid` has listed itself (a helper does so
  // once it runs its own code, so its name can be read from then on).
  bool WaitLogged(DWORD pid, DWORD timeout_ms) const {
    for (DWORD waited = 0;; waited += 20) {
      if (Logged().count(pid) != 0) return true;
      if (waited >= timeout_ms) return false;
      Sleep(20);
    }
  }
  // Waits up to `timeout_ms` until at least `count` processes have listed
  // themselves.
  bool WaitLoggedCount(size_t count, DWORD timeout_ms) const {
    for (DWORD waited = 0;; waited += 20) {
      if (Logged().size() >= count) return true;
      if (waited >= timeout_ms) return false;
      Sleep(20);
    }
  }

  // Waits up to `timeout_ms` for the process to end; true when it did (or
  // cannot be opened any more).
  static bool WaitEnded(DWORD pid, DWORD timeout_ms) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!process) return true;
    const bool ended = WaitForSingleObject(process, timeout_ms) == WAIT_OBJECT_0;
    CloseHandle(process);
    return ended;
  }
  // Ends the process when it runs the helper's executable.
  void End(DWORD pid) const {
    HANDLE process = OpenProcess(
        PROCESS_TERMINATE | SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process) return;
    wchar_t image[MAX_PATH] = {};
    DWORD length = MAX_PATH;
    if (QueryFullProcessImageNameW(process, 0, image, &length) &&
        CompareStringOrdinal(image, -1, helper_path_.c_str(), -1, TRUE) == CSTR_EQUAL) {
      TerminateProcess(process, 9);
      WaitForSingleObject(process, 5000);
    }
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
  }

  void EndAll() {
    std::set<DWORD> pids = Logged();
    pids.insert(started_.begin(), started_.end());
    for (DWORD pid : pids) End(pid);
  }

  const std::wstring& LogPath() const { return log_path_; }
  const std::wstring& HelperPath() const { return helper_path_; }

 private:
  // Puts this process, and with it every process started from it or from its
  // children (restarts included), into a job that ends them all when this
  // process ends: nothing outlives a test that failed half-way. Once per
  // process; the job's handle stays open until the process ends.
  static void JoinKillOnExitJob() {
    static const bool joined = [] {
      HANDLE job = CreateJobObjectW(nullptr, nullptr);
      if (!job) return false;
      JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
      limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
      return SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                     sizeof limits) &&
             AssignProcessToJobObject(job, GetCurrentProcess());
    }();
    (void)joined;
  }

  static int& Counter() {
    static int counter = 0;
    return counter;
  }

  std::wstring log_variable_;
  std::wstring helper_;
  std::wstring helper_path_;
  std::wstring log_path_;
  std::set<DWORD> started_;
};

}  // namespace orv
