#include "process/process_util.h"

#include <windows.h>
#include <tlhelp32.h>

#include <string>

#include <gtest/gtest.h>

#include "base/module_path.h"
#include "base/scoped_handle.h"
#include "support/child_process.h"
#include "support/trace_capture.h"

namespace orv {

namespace {

// A real process of the helper program, ended at the end if still running.
struct Sleeper {
  explicit Sleeper(DWORD ms) : path(PathBesideExe(L"sleeper_helper.exe")) {
    if (child.Start(L"sleeper_helper.exe", {std::to_wstring(ms)})) pid = child.Pid();
  }
  ~Sleeper() {
    if (child.StillRunning()) child.Terminate(1, 5000);
  }
  bool WaitExit() { return child.WaitExit(10000); }
  DWORD ExitCode() {
    DWORD code = 0;
    child.GetExitCode(&code);
    return code;
  }

  ChildProcess child;
  std::wstring path;
  DWORD pid = 0;
};

bool InSnapshot(DWORD pid) {
  ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  PROCESSENTRY32W entry;
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more;
       more = Process32NextW(snapshot.Get(), &entry)) {
    if (entry.th32ProcessID == pid) return true;
  }
  return false;
}

// A process id no process has: far above what the system hands out, and
// checked against a snapshot.
DWORD UnusedPid() {
  DWORD pid = 0x3FFFFF00;
  while (InSnapshot(pid)) pid += 4;
  return pid;
}

DWORD OpenErrorOf(DWORD pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  EXPECT_EQ(process, nullptr);
  return GetLastError();
}

std::string Fmt(const char* format, unsigned a, unsigned b = 0) {
  char text[256];
  snprintf(text, sizeof text, format, a, b);
  return text;
}

bool SameFile(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

TEST(ProcessUtilTest, RunningProcessIsAliveAndNamed) {
  Sleeper sleeper(60000);
  ASSERT_NE(sleeper.pid, 0u);
  TraceCapture cap(kTraceDebug);
  EXPECT_TRUE(CProcessUtil::IsProcessAlive3(sleeper.pid));
  EXPECT_TRUE(CProcessUtil::IsProcessAlive(sleeper.pid));
  EXPECT_TRUE(cap.OwnMessages().empty()) << cap.OwnMessages()[0];

  ScopedHandle handle(CProcessUtil::GetProcessHandleFromPID(sleeper.pid, SYNCHRONIZE));
  EXPECT_TRUE(handle.Valid());

  wchar_t name[MAX_PATH];
  ASSERT_TRUE(CProcessUtil::GetProcessFullNameFromPID(sleeper.pid, name, MAX_PATH));
  EXPECT_TRUE(SameFile(name, sleeper.path));
}

TEST(ProcessUtilTest, FullNameRefusesMissingOrShortBuffer) {
  Sleeper sleeper(60000);
  ASSERT_NE(sleeper.pid, 0u);
  TraceCapture cap(kTraceDebug);
  wchar_t name[MAX_PATH] = L"x";
  EXPECT_FALSE(CProcessUtil::GetProcessFullNameFromPID(sleeper.pid, nullptr, MAX_PATH));
  EXPECT_FALSE(CProcessUtil::GetProcessFullNameFromPID(sleeper.pid, name, 0));
  EXPECT_TRUE(cap.OwnMessages().empty());
  EXPECT_EQ(name[0], L'x');  // capacity 0: not even touched

  // A buffer one character short of the path: a cut path is no answer.
  size_t exact = sleeper.path.size() + 1;
  EXPECT_FALSE(CProcessUtil::GetProcessFullNameFromPID(sleeper.pid, name, exact - 1));
  EXPECT_EQ(name[0], L'\0');
  // The code is the system's (or 122 where the system cuts the path silently).
  std::vector<std::string> messages = cap.OwnMessages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind(Fmt("[!P-PU-KPBP!] pid = %u,code = ", sleeper.pid), 0), 0u);
}

// An ended process is dead whether or not someone still holds a handle to it:
// with a handle the 2 ms wait ends at once, without one the open fails; both
// fall back to the snapshot.
TEST(ProcessUtilTest, ExitedProcessIsDead) {
  for (bool hold_handle : {true, false}) {
    SCOPED_TRACE(hold_handle ? "handle held" : "handle closed");
    Sleeper sleeper(0);
    ASSERT_TRUE(sleeper.WaitExit());
    DWORD pid = sleeper.pid;
    if (!hold_handle) sleeper.child.CloseProcess();
    TraceCapture cap(kTraceDebug);
    EXPECT_FALSE(CProcessUtil::IsProcessAlive3(pid));
    if (hold_handle) {
      EXPECT_TRUE(cap.Has(Fmt("[!P-PU-GPHFP!] pid = %u,ret = %d\n", pid, WAIT_OBJECT_0)));
    }
    EXPECT_TRUE(cap.Has(Fmt("[!PPU-IPA!] Dead,%u\n", pid)));
    // Its process object, while held, still knows the image name: an ended
    // process has no name all the same.
    wchar_t name[MAX_PATH] = L"x";
    EXPECT_FALSE(CProcessUtil::GetProcessFullNameFromPID(pid, name, MAX_PATH));
    EXPECT_EQ(name[0], L'\0');
  }
}

TEST(ProcessUtilTest, NeverUsedIdIsDead) {
  DWORD pid = UnusedPid();
  DWORD code = OpenErrorOf(pid);
  TraceCapture cap(kTraceDebug);
  EXPECT_FALSE(CProcessUtil::IsProcessAlive3(pid));
  EXPECT_EQ(cap.OwnMessages(), (std::vector<std::string>{
                                Fmt("[!P-PU-GPHFP!] all,pid = %u,code = %u\n", pid, code),
                                Fmt("[!P-PU-GPHFP!] pid = %u,code = %u\n", pid, code),
                                Fmt("[!PPU-IPA!] Dead,%u\n", pid),
                            }));

  EXPECT_EQ(CProcessUtil::GetProcessHandleFromPID(pid, SYNCHRONIZE), nullptr);
  wchar_t name[MAX_PATH];
  EXPECT_FALSE(CProcessUtil::GetProcessFullNameFromPID(pid, name, MAX_PATH));
}

TEST(ProcessUtilTest, KillEndsRunningProcess) {
  Sleeper sleeper(60000);
  ASSERT_NE(sleeper.pid, 0u);
  EXPECT_TRUE(CProcessUtil::KillProcessByPID(sleeper.pid));
  ASSERT_TRUE(sleeper.WaitExit());
  EXPECT_EQ(sleeper.ExitCode(), 0u);  // not the helper's own 7
}

TEST(ProcessUtilTest, KillOfUnopenableProcessLogsBothWarnings) {
  DWORD pid = UnusedPid();
  TraceCapture cap(kTraceWarning);
  EXPECT_FALSE(CProcessUtil::KillProcessByPID(pid));
  std::vector<std::string> messages = cap.OwnMessages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].rfind(Fmt("[!P-PU-KPBP!] default,pid = %u,code = ", pid), 0), 0u);
  EXPECT_EQ(messages[1].rfind(Fmt("[!P-PU-KPBP!] pid = %u,code = ", pid), 0), 0u);
}

}  // namespace

}  // namespace orv
