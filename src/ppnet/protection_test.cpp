// Process protection across real processes: a protector node and a protege
// node, each a node_helper process. The protege asks the protector to
// protect it; the test ends protege processes and watches the group's node
// registry for the restarted ones, which list themselves in a file so that
// the test ends every process it caused.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "process/process_util.h"
#include "registry/node_data_manager.h"
#include "support/node_helper_process.h"
#include "support/node_records.h"
#include "support/restarted_helpers.h"

namespace orv {

namespace {

constexpr uint32_t kProtectorModule = 0x7201;
constexpr uint32_t kProtegeModule = 0x7202;
// Protect interval 250 ms: a dead protege is restarted after two or three
// judgements.
const wchar_t kIntervals[] = L"50,250";
// Long enough for a request posted by a starting node to reach its protector
// (a few milliseconds in fact), so that the next end of the process is the
// protector's to notice.
constexpr DWORD kSettleMs = 2000;
constexpr DWORD kRestartWaitMs = 30000;

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::wstring NameOf(DWORD pid) {
  wchar_t path[260] = {};
  if (!CProcessUtil::GetProcessFullNameFromPID(pid, path, 260)) return std::wstring();
  return path;
}

// Read-only view of one group's node registry.
class Registry {
 public:
  explicit Registry(const std::string& group) : group_(group) {}

  // Records of `module`, free slots left out.
  std::vector<NodeRecord> OfModule(uint32_t module) {
    return NodeRecordsOf(group_, [&](const NodeRecord& r) { return r.module == module; });
  }

  // Waits until the node's only record of `module` is live under a process
  // other than `old_pid`; that process id, or 0 after `timeout_ms`.
  DWORD WaitTakenOver(uint32_t module, uint32_t node_id, DWORD old_pid, DWORD timeout_ms) {
    for (DWORD waited = 0; waited < timeout_ms; waited += 50) {
      const std::vector<NodeRecord> records = OfModule(module);
      if (records.size() == 1 && records[0].node_id == node_id && records[0].state == 0 &&
          records[0].process_id != old_pid && records[0].process_id != 0) {
        return records[0].process_id;
      }
      Sleep(50);
    }
    return 0;
  }

 private:
  std::string group_;
};

class ProtectionTest : public ::testing::Test {
 protected:
  // Declared first, so it ends whatever is left after the helpers went.
  RestartedHelpers processes_{L"ORV_NODE_HELPER_PIDS", L"node_helper.exe"};

  static std::vector<std::wstring> NodeArguments(const std::string& group, uint32_t module) {
    wchar_t text[16];
    swprintf(text, 16, L"%x", module);
    return {L"--group", Wide(group), L"--module", text, L"--intervals", kIntervals};
  }
  static std::vector<std::wstring> ProtegeArguments(const std::string& group) {
    wchar_t text[16];
    swprintf(text, 16, L"%x", kProtectorModule);
    std::vector<std::wstring> arguments = NodeArguments(group, kProtegeModule);
    arguments.insert(arguments.end(), {L"--protect-module", text});
    return arguments;
  }
  // What a restarted protege runs with: no command line, the protector's
  // environment, no standard input.
  static std::vector<std::wstring> RestartArguments(const std::string& group) {
    std::vector<std::wstring> arguments = ProtegeArguments(group);
    arguments.push_back(L"--no-stdin");
    return arguments;
  }
  // Pids listed by helpers other than `protector`.
  std::set<DWORD> Proteges(DWORD protector) {
    std::set<DWORD> pids = processes_.Logged();
    pids.erase(protector);
    return pids;
  }
};

TEST_F(ProtectionTest, AnEndedProtegeIsRestartedUnderItsNodeIdFiveTimesAndThenLeftDead) {
  const std::string group = "ORVTPROT1";
  NodeHelperProcess protector(NodeArguments(group, kProtectorModule), RestartArguments(group));
  ASSERT_TRUE(protector.Started());
  NodeHelperProcess protege(ProtegeArguments(group));
  ASSERT_TRUE(protege.Started());
  const uint32_t node_id = protege.NodeId();
  const std::wstring executable = NameOf(protege.Pid());
  ASSERT_FALSE(executable.empty());
  Registry registry(group);
  ASSERT_EQ(registry.OfModule(kProtegeModule).size(), 1u);
  Sleep(kSettleMs);

  ASSERT_TRUE(protege.Kill());
  DWORD pid = protege.Pid();
  std::set<DWORD> chain = {pid};
  for (int restart = 1; restart <= 5; ++restart) {
    const DWORD next = registry.WaitTakenOver(kProtegeModule, node_id, pid, kRestartWaitMs);
    ASSERT_NE(next, 0u) << "restart " << restart << " did not come";
    ASSERT_TRUE(processes_.WaitLogged(next, 10000)) << restart;
    EXPECT_TRUE(CProcessUtil::IsProcessAlive3(next)) << restart;
    EXPECT_EQ(NameOf(next), executable) << restart;
    chain.insert(next);
    EXPECT_EQ(Proteges(protector.Pid()), chain) << "restart " << restart;
    Sleep(kSettleMs);
    processes_.End(next);
    pid = next;
  }

  // The sixth end of the chain is left alone: its record stays with the dead
  // process, and no process is started.
  EXPECT_EQ(registry.WaitTakenOver(kProtegeModule, node_id, pid, 12 * 250), 0u);
  const std::vector<NodeRecord> records = registry.OfModule(kProtegeModule);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].node_id, node_id);
  EXPECT_EQ(records[0].process_id, pid);
  EXPECT_EQ(Proteges(protector.Pid()), chain);
  EXPECT_EQ(chain.size(), 6u);
}

TEST_F(ProtectionTest, AProtegeWhoseHeartbeatsStopWhileItRunsIsNotRestarted) {
  const std::string group = "ORVTPROT2";
  NodeHelperProcess protector(NodeArguments(group, kProtectorModule), RestartArguments(group));
  ASSERT_TRUE(protector.Started());
  NodeHelperProcess protege(ProtegeArguments(group));
  ASSERT_TRUE(protege.Started());
  Registry registry(group);
  Sleep(kSettleMs);

  // The protege's receiver thread, which sends its heartbeats, sleeps for
  // twelve protect intervals: judged missing, yet its process runs.
  ASSERT_EQ(protege.Command("freeze 3000"), "ok");
  EXPECT_EQ(registry.WaitTakenOver(kProtegeModule, protege.NodeId(), protege.Pid(), 3500), 0u);
  EXPECT_TRUE(CProcessUtil::IsProcessAlive3(protege.Pid()));
  EXPECT_EQ(Proteges(protector.Pid()), std::set<DWORD>{protege.Pid()});
  EXPECT_EQ(protege.Command("id"), "id " + std::to_string(protege.NodeId()));

  // It is still protected: once its process is gone, it is restarted.
  ASSERT_TRUE(protege.Kill());
  const DWORD next =
      registry.WaitTakenOver(kProtegeModule, protege.NodeId(), protege.Pid(), kRestartWaitMs);
  ASSERT_NE(next, 0u);
  EXPECT_TRUE(processes_.WaitLogged(next, 10000));
}

}  // namespace

}  // namespace orv
