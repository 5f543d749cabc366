/*
 * Runs the protector against real helper processes and a real registry, and checks its trace
 * lines, the registry records and which processes still run. The fixture opens a registry, hands
 * it to the protector and offers helpers that live as long as a test asks. The tests go from
 * refusals in Init and SetProtect through a full restart chain to direct calls of the restart
 * step. Many expected trace lines are matched in full, ids included, so a changed log format in
 * the protector shows up here.
 */
#include "ppnet/activity_protect.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/address_bits.h"
#include "base/module_path.h"
#include "diag/string_convert.h"
#include "process/process_util.h"
#include "registry/node_data_manager.h"
#include "support/restarted_helpers.h"
#include "support/trace_capture.h"

namespace orv {

namespace {

constexpr uint32_t kModule = 0x30002;
// Six times the longest single wait of 10 seconds, so a helper that ends soon after a restart was
// killed and did not just run out.
constexpr DWORD kLongMs = 60000;

// Reaches the restart step directly, with a process of any executable.
class TestableActivityProtect : public CActivityProtect {
 public:
  using CActivityProtect::_OnRestartProcess;
};

// Builds the pointer text the way the protector logs it, so expected lines can contain it; eight
// digits and the terminator fit in the 16 bytes.
std::string Hex(const void* pointer) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x",
                AddressBits(pointer));
  return text;
}

// A failed lookup is recorded but does not stop the test, which goes on with whatever the buffer
// holds.
std::wstring NameOf(DWORD pid) {
  wchar_t path[260] = {};
  EXPECT_TRUE(CProcessUtil::GetProcessFullNameFromPID(pid, path, 260)) << pid;
  return path;
}

// The tracer writes UTF-16 lines in the system's 8-bit code page; the paths
// here are plain ASCII.
std::string Narrow(const std::wstring& text) { return WideToGbk(text.c_str()); }

// For lines whose tail varies, and for showing that no line of a kind was written.
bool HasLineStartingWith(const TraceCapture& cap, const std::string& start) {
  for (const std::string& message : cap.Messages()) {
    if (message.compare(0, start.size(), start) == 0) return true;
  }
  return false;
}

class ActivityProtectTest : public ::testing::Test {
 protected:
  // The process id in the group name keeps test runs that overlap on one machine apart. The
  // helper's running time goes through the environment because the protector starts a process
  // without arguments, and the child inherits the variable.
  void SetUp() override {
    group_ = "PROTTEST-AP-" + std::to_string(GetCurrentProcessId());
    ASSERT_TRUE(registry_.Init(group_.c_str(), 1000));
    ASSERT_TRUE(activity_.Init(&registry_));
    // Restarted probes run this long, so every restart has a live old
    // process to end.
    SetEnvironmentVariableW(L"ORV_PROTEGE_HELPER_MS", std::to_wstring(kLongMs).c_str());
  }
  void TearDown() override {
    // The variable belongs to the test process and would otherwise be passed on to children
    // started by later tests.
    SetEnvironmentVariableW(L"ORV_PROTEGE_HELPER_MS", nullptr);
    processes_.EndAll();
    registry_.Clear();
  }

  // Registers `node_id` for `pid`; the registry may hand an older id back.
  uint32_t Register(uint32_t pid, uint32_t node_id) {
    uint32_t id = node_id;
    // The id is passed by reference and may come back changed: in the chain test 900 goes in and
    // 41 comes out.
    EXPECT_TRUE(registry_.Insert(kModule, pid, 0x1000 + node_id, id));
    return id;
  }
  NodeRecord Record(uint32_t node_id) {
    // The record starts out zeroed, so an unknown node id gives an empty record rather than a
    // failure.
    struct Lookup { uint32_t id; NodeRecord record; } lookup = {node_id, {}};
    registry_.EnumData(
        [](const NodeRecord* r, void* data) {
          auto* l = static_cast<Lookup*>(data);
          if (r->node_id != l->id) return true;
          l->record = *r;
          return false;
        },
        &lookup);
    return lookup.record;
  }
  // Sets the state directly, which lets a test begin with a record already marked as restarting
  // without going through DoRestratProtect.
  void SetState(uint32_t node_id, uint32_t state) {
    struct Change { uint32_t id, state; } change = {node_id, state};
    ASSERT_TRUE(registry_.UpdateData(
        [](NodeRecord* r, void* data) {
          auto* c = static_cast<Change*>(data);
          if (r->node_id == c->id) r->state = c->state;
          return true;
        },
        &change));
  }
  // Waits for the helper's own log entry, so the helper is past loading and its executable name
  // can be read when the id is returned.
  DWORD StartProbe(DWORD ms) {
    const DWORD pid = processes_.Start({std::to_wstring(ms)});
    EXPECT_NE(pid, 0u);
    EXPECT_TRUE(processes_.WaitLogged(pid, 10000));
    return pid;
  }
  // Yields the id of a process that has already ended, for the cases where its name can no longer
  // be read.
  DWORD ExitedProbe() {
    const DWORD pid = StartProbe(0);
    EXPECT_TRUE(RestartedHelpers::WaitEnded(pid, 10000));
    return pid;
  }

  std::string group_;
  CNodeDataManager registry_;
  // Holds a pointer to registry_, so it is declared after it and destroyed before it.
  TestableActivityProtect activity_;
  RestartedHelpers processes_{L"ORV_PROTEGE_HELPER_LOG", L"protege_helper.exe"};
};

TEST_F(ActivityProtectTest, InitRefusesAMissingRegistry) {
  // A fresh object, because the fixture's own one already has its registry.
  CActivityProtect activity;
  TraceCapture cap(kTraceTrace);
  EXPECT_FALSE(activity.Init(nullptr));
  EXPECT_TRUE(cap.Has("[!P-AP-I!] Invalid Data,00000000\n"));
}

TEST_F(ActivityProtectTest, SetProtectRemembersTheExecutableOncePerProcess) {
  const DWORD pid = StartProbe(kLongMs);
  ASSERT_TRUE(activity_.SetProtect(11, pid));
  const ProtectRecord* record = activity_.FindRecord(pid);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->restart_count, 0u);
  EXPECT_EQ(record->path, NameOf(pid));
  // Another node of the same process keeps the one record.
  EXPECT_TRUE(activity_.SetProtect(12, pid));
  // Comparing the pointers works because std::map entries keep their address when others are
  // added.
  EXPECT_EQ(activity_.FindRecord(pid), record);
}

TEST_F(ActivityProtectTest, AnUnreadableNameFailsAndALaterRestartFindsNothing) {
  const DWORD pid = ExitedProbe();
  TraceCapture cap(kTraceTrace);
  EXPECT_FALSE(activity_.SetProtect(21, pid));
  EXPECT_TRUE(cap.Has("[!P-AP-SP!] Get Process Name Failed\n"));
  EXPECT_EQ(activity_.FindRecord(pid), nullptr);

  // The node stayed a protege although SetProtect failed. With a live record it passes the state
  // check, so the refusal comes from the missing process record.
  ASSERT_EQ(Register(pid, 21), 21u);
  EXPECT_FALSE(activity_.DoRestratProtect(21));
  EXPECT_TRUE(cap.Has("[!P-AP-DRP!] Find Failed,21," + std::to_string(pid) + "\n"));
  // No line of the restart step may appear, which shows that nothing was killed or started.
  EXPECT_FALSE(HasLineStartingWith(cap, "[!P-AP-ORP!]"));
}

TEST_F(ActivityProtectTest, RestartIsRefusedForUnknownNodesAndRecordsNotLive) {
  const DWORD pid = StartProbe(kLongMs);
  ASSERT_TRUE(activity_.SetProtect(31, pid));
  ASSERT_TRUE(activity_.SetProtect(32, pid));
  // Free slots carry node id 0 and state 0; they are no node's record.
  ASSERT_TRUE(activity_.SetProtect(0, pid));
  // Node 31 is deliberately left unregistered: it is a protege without a record, while 32 has a
  // record in the wrong state.
  ASSERT_EQ(Register(pid, 32), 32u);
  SetState(32, NodeTable::kStateRestarting);
  CActivityProtect without_registry;
  // SetProtect does not touch the registry, so it succeeds without Init; the restart is what gets
  // refused.
  ASSERT_TRUE(without_registry.SetProtect(31, pid));

  struct Case {
    const char* what;
    CActivityProtect* activity;
    uint32_t node_id;
    bool result;
    std::string line;
  };
  const Case cases[] = {
      {"not a protege", &activity_, 33, false,
       "[!P-AP-DRP!] Invalid Data,33," + Hex(&registry_) + "\n"},
      {"no registry", &without_registry, 31, false, "[!P-AP-DRP!] Invalid Data,31,00000000\n"},
      {"no record", &activity_, 31, true, "[!P-AP-DRP!] 31\n"},
      {"already restarting", &activity_, 32, true, "[!P-AP-DRP!] 32\n"},
      {"node id of the free slots", &activity_, 0, true, "[!P-AP-DRP!] 0\n"},
  };
  for (const Case& c : cases) {
    TraceCapture cap(kTraceTrace);
    EXPECT_EQ(c.activity->DoRestratProtect(c.node_id), c.result) << c.what;
    EXPECT_TRUE(cap.Has(c.line)) << c.what;
    // A restart line begins with the restart count, 0 for this process, so this prefix would
    // betray a first restart. The plain line for node 0 has no comma and does not match.
    EXPECT_FALSE(HasLineStartingWith(cap, "[!P-AP-DRP!] 0,Restart")) << c.what;
  }
  // The refusals must leave no side effects: the count is still 0, the process runs and node 32
  // keeps its process id.
  EXPECT_EQ(activity_.FindRecord(pid)->restart_count, 0u);
  EXPECT_TRUE(CProcessUtil::IsProcessAlive3(pid));
  EXPECT_EQ(Record(32).process_id, pid);
}

// A chain: each restart ends the old process, starts the executable again and
// hands the node id to the new process; the sixth restart does nothing.
TEST_F(ActivityProtectTest, AChainIsRestartedFiveTimesWithItsNodeIdCarriedOver) {
  DWORD pid = StartProbe(kLongMs);
  const std::wstring path = NameOf(pid);
  ASSERT_EQ(Register(pid, 41), 41u);
  ASSERT_TRUE(activity_.SetProtect(41, pid));

  for (uint32_t restart = 0; restart < CActivityProtect::kMaxRestarts; ++restart) {
    TraceCapture cap(kTraceTrace);
    ASSERT_TRUE(activity_.DoRestratProtect(41)) << restart;
    // The call returns after the records have moved, so the new process id can be read from the
    // registry at once.
    const NodeRecord moved = Record(41);
    EXPECT_EQ(moved.state, NodeTable::kStateRestarting);
    const DWORD next = moved.process_id;
    ASSERT_NE(next, 0u);
    ASSERT_NE(next, pid);
    EXPECT_TRUE(processes_.WaitLogged(next, 10000));
    // The line shows the count before it is raised: the first round logs 0, and the new process's
    // record then holds 1.
    EXPECT_TRUE(cap.Has("[!P-AP-DRP!] " + std::to_string(restart) + ",Restart ID = 41,PID = " +
                        std::to_string(pid) + ",Name = " + Narrow(path) + "\n"));
    EXPECT_TRUE(cap.Has("[!P-AP-ORP!] name = " + Narrow(path) + ",old = " + std::to_string(pid) +
                        ",new = " + std::to_string(next) + "\n"));
    EXPECT_TRUE(RestartedHelpers::WaitEnded(pid, 10000)) << "old process still runs";
    EXPECT_TRUE(CProcessUtil::IsProcessAlive3(next));
    EXPECT_EQ(NameOf(next), path);
    ASSERT_NE(activity_.FindRecord(next), nullptr);
    EXPECT_EQ(activity_.FindRecord(next)->restart_count, restart + 1);

    // The new process registers under its old node id and asks again.
    EXPECT_EQ(Register(next, 900 + restart), 41u);
    // Registering turned the record live again, which the next round needs because other states
    // are not restarted.
    EXPECT_EQ(Record(41).state, NodeTable::kStateLive);
    // Points node 41 at the new process. The count survives, because the restart already created a
    // record for that id.
    EXPECT_TRUE(activity_.SetProtect(41, next));
    pid = next;
  }

  TraceCapture cap(kTraceTrace);
  // The record now holds 5, the limit, so the call reports success and does nothing.
  EXPECT_TRUE(activity_.DoRestratProtect(41));
  EXPECT_FALSE(HasLineStartingWith(cap, "[!P-AP-"));
  EXPECT_EQ(Record(41).process_id, pid);
  EXPECT_EQ(Record(41).state, NodeTable::kStateLive);
  EXPECT_TRUE(CProcessUtil::IsProcessAlive3(pid));
  // Six probes in all: the first and five restarts.
  EXPECT_EQ(processes_.Logged().size(), 6u);
}

// The old process id may name an unrelated process by the time of the
// restart: it is ended only while it runs the remembered executable.
TEST_F(ActivityProtectTest, RestartEndsTheOldProcessOnlyWhenItRunsTheRememberedExecutable) {
  // A second set of helpers with its own executable and log variable, so its processes are not
  // counted among the probes.
  RestartedHelpers others(L"ORV_PROTECT_OTHER_LOG", L"sleeper_helper.exe");
  const DWORD same = StartProbe(kLongMs);
  const DWORD other = others.Start({std::to_wstring(kLongMs)});
  ASSERT_NE(other, 0u);
  // A process's name can be read once its loader is done.
  wchar_t name[260] = {};
  // Up to 500 tries, 20 ms apart, give the loader about 10 seconds.
  for (int i = 0; i < 500 && !CProcessUtil::GetProcessFullNameFromPID(other, name, 260); ++i)
    Sleep(20);
  ASSERT_NE(name[0], L'\0');
  const std::wstring probe = NameOf(same);
  std::wstring upper = probe;
  // The upper-case path names the same file on Windows but differs as a string, so an exact
  // comparison would spare the old process.
  for (wchar_t& c : upper) c = towupper(c);

  struct Case {
    const char* what;
    DWORD old_pid;
    std::wstring path;
    bool ended;
  };
  const Case cases[] = {
      {"other executable", other, probe, false},
      {"same executable, other case", same, upper, true},
  };
  uint32_t node = 50;
  for (const Case& c : cases) {
    ASSERT_EQ(Register(c.old_pid, ++node), node);
    // Calling the restart step directly skips the marking in DoRestratProtect, and without the
    // mark the record would not move.
    SetState(node, NodeTable::kStateRestarting);
    TraceCapture cap(kTraceTrace);
    EXPECT_TRUE(activity_._OnRestartProcess(c.old_pid, c.path.c_str())) << c.what;
    // An expected end gets 10 seconds. Expected survival gets half a second, since that wait is
    // spent in full whenever the test passes.
    EXPECT_EQ(RestartedHelpers::WaitEnded(c.old_pid, c.ended ? 10000 : 500), c.ended)
        << c.what;
    EXPECT_EQ(HasLineStartingWith(cap, "[!P-AP-ORP!] Name Changed," +
                                           std::to_string(c.old_pid) + ","),
              !c.ended)
        << c.what;
    // The restart itself happens either way.
    const DWORD next = Record(node).process_id;
    EXPECT_NE(next, c.old_pid) << c.what;
    // Looked up among the probes in both cases, because the path started is the probe's even when
    // the old process was the other executable.
    EXPECT_TRUE(processes_.WaitLogged(next, 10000)) << c.what;
    EXPECT_TRUE(CProcessUtil::IsProcessAlive3(next)) << c.what;
    EXPECT_TRUE(cap.Has("[!P-AP-ORP!] name = " + Narrow(c.path) + ",old = " +
                        std::to_string(c.old_pid) + ",new = " + std::to_string(next) + "\n"))
        << c.what;
  }
}

TEST_F(ActivityProtectTest, RestartStepRefusalsAndFailures) {
  const std::wstring missing = PathBesideExe(L"no_such_probe.exe");
  const std::wstring probe = processes_.HelperPath();
  {
    TraceCapture cap(kTraceTrace);
    // One bad argument at a time: first a zero process id with a good path, then a good id with a
    // null path.
    EXPECT_FALSE(activity_._OnRestartProcess(0, probe.c_str()));
    EXPECT_TRUE(cap.Has("[!P-AP-ORP!] Invalid Data," + Hex(probe.c_str()) + ",0\n"));
    EXPECT_FALSE(activity_._OnRestartProcess(77, nullptr));
    EXPECT_TRUE(cap.Has("[!P-AP-ORP!] Invalid Data,00000000,77\n"));
    EXPECT_FALSE(HasLineStartingWith(cap, "[!P-AP-ORP!] name ="));
  }
  {
    // A failed start counts as done: the records move to process id 0.
    const DWORD old_pid = ExitedProbe();
    ASSERT_EQ(Register(old_pid, 61), 61u);
    SetState(61, NodeTable::kStateRestarting);
    TraceCapture cap(kTraceTrace);
    EXPECT_TRUE(activity_._OnRestartProcess(old_pid, missing.c_str()));
    // Code 2 is the Windows error for a file that was not found.
    EXPECT_TRUE(cap.Has("[!P-AP-ORP!] create process failed,code = 2\n"));
    EXPECT_TRUE(cap.Has("[!P-AP-ORP!] name = " + Narrow(missing) + ",old = " +
                        std::to_string(old_pid) + ",new = 0\n"));
    EXPECT_EQ(Record(61).process_id, 0u);
    EXPECT_EQ(Record(61).state, NodeTable::kStateRestarting);
  }
  {
    CNodeDataManager closed;
    TestableActivityProtect activity;
    // Init tests just the pointer, so a registry that was never opened is accepted; the restart
    // step notices it later through IsOpen.
    ASSERT_TRUE(activity.Init(&closed));
    const DWORD old_pid = ExitedProbe();
    // With no registry to name the new process, its start is proved by one more log entry than
    // before.
    const size_t probes = processes_.Logged().size();
    TraceCapture cap(kTraceTrace);
    EXPECT_TRUE(activity._OnRestartProcess(old_pid, probe.c_str()));
    EXPECT_TRUE(processes_.WaitLoggedCount(probes + 1, 10000));
    EXPECT_TRUE(cap.Has("[!P-AP-ORP!] Data NOT Ready\n"));
    EXPECT_TRUE(HasLineStartingWith(cap, "[!P-AP-ORP!] name = " + Narrow(probe) + ",old = " +
                                              std::to_string(old_pid) + ",new = "));
  }
}

}  // namespace

}  // namespace orv
