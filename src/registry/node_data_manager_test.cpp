// The node registry with real processes: full tables, restarted records and
// the clean-out of dead ones.
#include "registry/node_data_manager.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/node_registry_helper_process.h"
#include "support/trace_capture.h"

namespace orv {

namespace {

// The tests and their helper processes all attach under this one name. They count on the system
// dropping the segment once its last user is gone, so that each test starts with an empty table.
const char kGroup[] = "ORVTEST-NDM-GROUP";

uint32_t Self() { return GetCurrentProcessId(); }

// Copies each record, because the pointer is good only during the visit. Free slots are included,
// so the result has 203 elements however few nodes are registered.
std::vector<NodeRecord> Records(CNodeDataManager& nodes) {
  std::vector<NodeRecord> all;
  EXPECT_TRUE(nodes.EnumData(
      [](const NodeRecord* r, void* u) {
        static_cast<std::vector<NodeRecord>*>(u)->push_back(*r);
        return true;
      },
      &all));
  return all;
}

// The result points into `all`, so whoever reads through it must keep that vector in a variable.
const NodeRecord* ById(const std::vector<NodeRecord>& all, uint32_t id) {
  for (const NodeRecord& r : all)
    if (r.node_id == id) return &r;
  return nullptr;
}

// Sets, under the lock, `field` of every record whose process id is `pid`,
// as the protector of a dead node does.
struct Move { uint32_t pid; uint32_t new_pid; uint32_t new_state; };
// Passing the same id twice changes only the state: {pid, pid, 2} marks a record as restarting.
// `move` is a local copy, which is enough because the visitor runs before UpdateData returns.
bool MoveRecords(CNodeDataManager& nodes, Move move) {
  return nodes.UpdateData(
      [](NodeRecord* r, void* u) {
        const Move* m = static_cast<const Move*>(u);
        // Free slots have node id 0 and are skipped, so they are never given a process id or
        // state.
        if (r->node_id != 0 && r->process_id == m->pid) {
          r->process_id = m->new_pid;
          r->state = m->new_state;
        }
        return true;
      },
      &move);
}

TEST(CNodeDataManager, RefusedArgumentsAreLoggedInHex) {
  TraceCapture cap(kTraceError);
  CNodeDataManager nodes;
  EXPECT_FALSE(nodes.Init(nullptr, 1000));
  EXPECT_TRUE(cap.Has("[!P-NDM-I!] Invalid Data,00000000\n"));
  EXPECT_FALSE(nodes.Open(nullptr));
  EXPECT_TRUE(cap.Has("[!P-NDM-O!] Invalid Data,00000000\n"));
  ASSERT_TRUE(nodes.Init(kGroup, 1000));
  EXPECT_FALSE(nodes.EnumData(nullptr, nullptr));
  EXPECT_TRUE(cap.Has("[!P-NDM-ED!] Invalid Data,00000000\n"));
  EXPECT_FALSE(nodes.UpdateData(nullptr, nullptr));
  EXPECT_TRUE(cap.Has("[!P-NDM-UD!] Invalid Data,00000000\n"));
  EXPECT_TRUE(nodes.Remove(123456));  // not present: still true
  EXPECT_EQ(Records(nodes).size(), 203u);
}

TEST(CNodeDataManager, FullTableOfLiveRecordsRefusesUntilOneProcessDies) {
  CNodeDataManager nodes;
  ASSERT_TRUE(nodes.Init(kGroup, 1000));
  // 202 records of this process and one of the helper fill the 203 slots. The modules differ, 100
  // to 301, so no Insert can take over an earlier record.
  for (uint32_t i = 0; i < 202; ++i) {
    uint32_t id = 8000 + i;
    ASSERT_TRUE(nodes.Insert(100 + i, Self(), 8000 + i, id)) << i;
  }
  // A separate process, because its record must become dead while the other 202 stay alive.
  NodeRegistryHelperProcess last("insert", kGroup, {"1", "8500", "8500"});
  ASSERT_TRUE(last.WaitReady());
  ASSERT_NE(ById(Records(nodes), 8500), nullptr);

  {
    TraceCapture cap(kTraceError);
    uint32_t id = 8600;
    EXPECT_FALSE(nodes.Insert(7, Self(), 8600, id));
    EXPECT_TRUE(cap.Has("[!P-NDM-ID] cannot find\n"));
  }
  // The record outlives its process: nothing frees it until the next Insert needs a slot.
  ASSERT_EQ(last.Quit(), 0u);

  TraceCapture cap(kTraceDebug);
  uint32_t id = 8600;
  // The same request as before now succeeds without a call to Clean, since Insert itself frees
  // slot 8500's dead record.
  EXPECT_TRUE(nodes.Insert(7, Self(), 8600, id));
  EXPECT_TRUE(cap.Has("clean,8500," + std::to_string(last.Pid()) + ",8500\n"));
  const std::vector<NodeRecord> all = Records(nodes);
  EXPECT_EQ(ById(all, 8500), nullptr);
  ASSERT_NE(ById(all, 8600), nullptr);
  EXPECT_EQ(ById(all, 8600)->process_id, Self());
}

// The protector marks the dead node's record, moves it to the restarted
// process, and that process's Insert takes the old node id over.
TEST(CNodeDataManager, RestartedProcessTakesOverItsOldRecord) {
  CNodeDataManager nodes;
  ASSERT_TRUE(nodes.Init(kGroup, 1000));
  NodeRegistryHelperProcess first("insert", kGroup, {"0x20001", "8701", "8701"});
  ASSERT_TRUE(first.WaitReady());
  // Marked before the process is killed, so at no moment is there a dead record in state 0 that a
  // clean-out could free.
  ASSERT_TRUE(MoveRecords(nodes, {first.Pid(), first.Pid(), 2}));
  first.Kill();

  // Started held back until Resume, so that the old record already carries the new process id when
  // this process inserts. It asks for id 8702 and expects 8701 in return.
  NodeRegistryHelperProcess restarted("insert", kGroup, {"0x20001", "8702", "8702", "8701"}, true);
  ASSERT_TRUE(MoveRecords(nodes, {first.Pid(), restarted.Pid(), 2}));
  restarted.Resume();
  ASSERT_TRUE(restarted.WaitReady());
  EXPECT_EQ(restarted.Quit(), 0u) << "the restarted process did not get node id 8701 back";

  const std::vector<NodeRecord> all = Records(nodes);
  // The requested id must not appear as a second record. The old one keeps id 8701, takes the new
  // port 8702 and goes from state 2 back to 0.
  EXPECT_EQ(ById(all, 8702), nullptr);
  const NodeRecord* r = ById(all, 8701);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->process_id, restarted.Pid());
  EXPECT_EQ(r->port, 8702u);
  EXPECT_EQ(r->module, 0x20001u);
  EXPECT_EQ(r->state, 0u);
}

TEST(CNodeDataManager, CleanLeavesRestartingAndProcesslessRecords) {
  CNodeDataManager nodes;
  ASSERT_TRUE(nodes.Init(kGroup, 1000));
  NodeRegistryHelperProcess dead("insert", kGroup, {"1", "8801", "8801"});
  NodeRegistryHelperProcess restarting("insert", kGroup, {"2", "8802", "8802"});
  ASSERT_TRUE(dead.WaitReady());
  ASSERT_TRUE(restarting.WaitReady());
  // From here the two helper records differ in state, 2 against 0; both processes end before
  // Clean, so the state alone decides which one stays.
  ASSERT_TRUE(MoveRecords(nodes, {restarting.Pid(), restarting.Pid(), 2}));
  uint32_t own = 8803, processless = 8804;
  ASSERT_TRUE(nodes.Insert(3, Self(), 8803, own));
  ASSERT_TRUE(nodes.Insert(4, Self(), 8804, processless));
  // Matches by process id, so it strips 8803 and 8804 together. Inserting 8803 again gives that id
  // a living process, while 8804 keeps process id 0.
  ASSERT_TRUE(MoveRecords(nodes, {Self(), 0, 0}));  // both of ours lose their process id
  ASSERT_TRUE(nodes.Insert(3, Self(), 8803, own));
  ASSERT_EQ(dead.Quit(), 0u);
  ASSERT_EQ(restarting.Quit(), 0u);

  ASSERT_TRUE(nodes.Clean());
  const std::vector<NodeRecord> all = Records(nodes);
  EXPECT_EQ(ById(all, 8801), nullptr);
  ASSERT_NE(ById(all, 8802), nullptr);
  EXPECT_EQ(ById(all, 8802)->state, 2u);
  EXPECT_NE(ById(all, 8803), nullptr);
  ASSERT_NE(ById(all, 8804), nullptr);
  // A record with process id 0 is not treated as one whose process has died, so Clean leaves it in
  // place.
  EXPECT_EQ(ById(all, 8804)->process_id, 0u);
}

}  // namespace

}  // namespace orv
