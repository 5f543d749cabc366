// The segment and lock machinery, through the node registry, against real
// helper processes.
#include "registry/shared_manager_base.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "registry/node_data_manager.h"
#include "registry/shared_lock.h"
#include "support/node_registry_helper_process.h"
#include "support/trace_capture.h"

namespace orv {

namespace {

const char kGroup[] = "ORVTEST-SMB-GROUP";
const char kOtherGroup[] = "ORVTEST-SMB-OTHER";

std::string MappingName(const char* group) {
  return std::string(group) + "@" + CNodeDataManager::kDataSuffix;
}

struct Found {
  uint32_t node_id;
  NodeRecord record;
  bool found;
};

// The record with `node_id`, looked up the way the other layers do.
Found Lookup(CNodeDataManager& nodes, uint32_t node_id) {
  Found f = {node_id, {}, false};
  nodes.EnumData(
      [](const NodeRecord* r, void* u) {
        Found* f = static_cast<Found*>(u);
        if (r->node_id != f->node_id) return true;
        f->record = *r;
        f->found = true;
        return false;
      },
      &f);
  return f;
}

uint32_t Self() { return GetCurrentProcessId(); }

TEST(SharedManagerBase, SecondProcessAttachesAndChecksInsteadOfInitialising) {
  NodeRegistryHelperProcess creator("insert", kGroup, {"0x20001", "7001", "7001"});
  ASSERT_TRUE(creator.WaitReady());

  CNodeDataManager nodes;
  ASSERT_TRUE(nodes.Init(kGroup, 1000));
  EXPECT_TRUE(nodes.IsOpen());
  // Attaching did not initialise again: the creator's record is still there.
  const Found f = Lookup(nodes, 7001);
  ASSERT_TRUE(f.found);
  EXPECT_EQ(f.record.process_id, creator.Pid());
  EXPECT_EQ(f.record.port, 7001u);
  EXPECT_EQ(creator.Quit(), 0u);
}

TEST(SharedManagerBase, ForeignHeaderIsRefused) {
  struct Case { const char* offset; const char* value; const char* what; };
  const Case cases[] = {{"0", "0x50505544", "magic of another registry"},
                        {"4", "0x20002", "another version"},
                        {"16", "8192", "another size word"}};
  for (const Case& c : cases) {
    NodeRegistryHelperProcess foreign("foreign", MappingName(kGroup), {"4096", c.offset, c.value});
    ASSERT_TRUE(foreign.WaitReady()) << c.what;
    TraceCapture cap(kTraceError);
    CNodeDataManager nodes;
    EXPECT_FALSE(nodes.Init(kGroup, 1000)) << c.what;
    EXPECT_FALSE(nodes.IsOpen());
    EXPECT_TRUE(cap.Has("[!P-SMB-I!] check failed\n")) << c.what;
    CNodeDataManager reader;
    EXPECT_FALSE(reader.Open(kGroup)) << c.what;
    EXPECT_TRUE(cap.Has("[!P-SMB-O!] check failed\n")) << c.what;
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(foreign.Quit(), 0u);
  }
}

TEST(SharedManagerBase, ReadOnlyOpenOfShortOrMissingSegment) {
  {
    NodeRegistryHelperProcess foreign("foreign", MappingName(kGroup), {"12", "0", "0x50504E44"});
    ASSERT_TRUE(foreign.WaitReady());
    TraceCapture cap(kTraceError);
    CNodeDataManager reader;
    EXPECT_FALSE(reader.Open(kGroup));
    EXPECT_TRUE(cap.Has("[!P-SMB-O!] check failed\n"));
    EXPECT_EQ(foreign.Quit(), 0u);
  }
  TraceCapture cap(kTraceInfo);
  CNodeDataManager reader;
  EXPECT_FALSE(reader.Open("ORVTEST-SMB-NOSUCHGROUP"));
  EXPECT_TRUE(cap.Has("[!UT-SDB-O!] OpenFileMapping Failed,code = 2\n"));
  for (const std::string& line : cap.Lines()) EXPECT_NE(line.rfind("Error", 0), 0u) << line;
}

TEST(SharedManagerBase, ReadOnlyViewIsNeverWritten) {
  CNodeDataManager writer;
  ASSERT_TRUE(writer.Init(kGroup, 1000));
  uint32_t id = 7100;
  ASSERT_TRUE(writer.Insert(5, Self(), 7100, id));

  CNodeDataManager reader;
  ASSERT_TRUE(reader.Open(kGroup));
  EXPECT_TRUE(reader.IsOpen());
  EXPECT_TRUE(Lookup(reader, 7100).found);
  // A read-only manager has no lock: every change fails instead of writing.
  uint32_t other = 7200;
  TraceCapture cap(kTraceWarning);
  EXPECT_FALSE(reader.Insert(6, Self(), 7200, other));
  EXPECT_TRUE(cap.Has("[!P-NDM-ID!] null pointer\n"));
  EXPECT_FALSE(reader.Remove(7100));
  EXPECT_TRUE(cap.Has("[!P-NDM-RD!] null pointer\n"));
  EXPECT_FALSE(reader.UpdateData([](NodeRecord* r, void*) { r->state = 2; return true; }, nullptr));

  // Read-only after a read-write attach of the same manager: the old lock
  // handle is still open, the view is not writable.
  CNodeDataManager both;
  ASSERT_TRUE(both.Init(kOtherGroup, 1000));
  ASSERT_TRUE(both.Open(kGroup));
  EXPECT_FALSE(both.Insert(6, Self(), 7200, other));
  EXPECT_FALSE(both.Remove(7100));
  EXPECT_TRUE(Lookup(writer, 7100).found);
  EXPECT_FALSE(Lookup(writer, 7200).found);
}

TEST(SharedManagerBase, SameNameTwiceIsANoOpAndClearDetaches) {
  CNodeDataManager keeper;  // keeps the segment alive across the other's Clear
  ASSERT_TRUE(keeper.Init(kGroup, 1000));
  CNodeDataManager nodes;
  ASSERT_TRUE(nodes.Init(kGroup, 1000));
  const void* view = nodes.GetData();
  ASSERT_TRUE(nodes.Init(kGroup, 1000));
  EXPECT_EQ(nodes.GetData(), view);

  EXPECT_TRUE(nodes.Clear());
  EXPECT_FALSE(nodes.IsOpen());
  EXPECT_EQ(nodes.GetData(), nullptr);
  TraceCapture cap(kTraceWarning);
  EXPECT_FALSE(nodes.EnumData([](const NodeRecord*, void*) { return true; }, nullptr));
  EXPECT_TRUE(cap.Has("[!P-NDM-ED!] null pointer\n"));
  uint32_t id = 1;
  EXPECT_FALSE(nodes.Insert(1, Self(), 1, id));
  EXPECT_FALSE(nodes.Clean());

  ASSERT_TRUE(nodes.Init(kGroup, 1000));
  EXPECT_TRUE(nodes.IsOpen());
  id = 7300;
  ASSERT_TRUE(nodes.Insert(1, Self(), 7300, id));
  EXPECT_TRUE(Lookup(keeper, 7300).found);
}

TEST(SharedManagerBase, NewBaseNameMergesTheOldSegment) {
  NodeRegistryHelperProcess other("insert", kOtherGroup, {"9", "7400", "7400"});
  ASSERT_TRUE(other.WaitReady());

  CNodeDataManager nodes;
  ASSERT_TRUE(nodes.Init(kGroup, 1000));
  uint32_t a = 7401, b = 7402;
  ASSERT_TRUE(nodes.Insert(1, Self(), 7401, a));
  ASSERT_TRUE(nodes.Insert(2, Self(), 7402, b));

  ASSERT_TRUE(nodes.Init(kOtherGroup, 1000));
  EXPECT_TRUE(nodes.IsOpen());
  for (uint32_t id : {7400u, 7401u, 7402u}) EXPECT_TRUE(Lookup(nodes, id).found) << id;
  EXPECT_EQ(Lookup(nodes, 7401).record.module, 1u);
  EXPECT_EQ(other.Quit(), 0u);
}

// A helper process holds the lock past the time-out: attaching to its
// segment, which exists and checks out, needs no lock and succeeds at once;
// every locked operation times out, and the holder's lock is left alone.
TEST(SharedManagerBase, LockHeldByAnotherProcessTimesOut) {
  NodeRegistryHelperProcess holder("lock", kGroup, {});
  ASSERT_TRUE(holder.WaitReady());

  TraceCapture cap(kTraceError);
  CNodeDataManager nodes;
  const DWORD start = GetTickCount();
  EXPECT_TRUE(nodes.Init(kGroup, 200));
  EXPECT_LT(GetTickCount() - start, 200u);
  EXPECT_FALSE(cap.Has("[!P-SMB-I!] time out\n"));
  EXPECT_TRUE(nodes.IsOpen());

  uint32_t id = 7500;
  EXPECT_FALSE(nodes.Insert(1, Self(), 7500, id));
  EXPECT_TRUE(cap.Has("[!P-NDM-ID!] time out\n"));
  EXPECT_FALSE(nodes.Remove(7500));
  EXPECT_TRUE(cap.Has("[!P-NDM-RD!] time out\n"));
  EXPECT_FALSE(nodes.Clean());
  EXPECT_TRUE(cap.Has("[!P-NDM-C!] time out\n"));
  EXPECT_FALSE(nodes.UpdateData([](NodeRecord*, void*) { return true; }, nullptr));
  EXPECT_TRUE(cap.Has("[!P-NDM-UD!] time out\n"));
  {
    SharedLock lock(nodes);
    EXPECT_TRUE(lock.IsTimeout());
    EXPECT_EQ(lock.WaitResult(), static_cast<uint32_t>(WAIT_TIMEOUT));
  }

  // The holder still holds and leaves normally; then the lock is free.
  EXPECT_EQ(holder.Quit(), 0u);
  EXPECT_TRUE(nodes.Insert(1, Self(), 7500, id));
}

// A holder of ours that dies inside the lock: the next waiter takes the lock
// over when its wait times out (after one time-out, not before), and the lock
// works for everyone afterwards.
TEST(SharedManagerBase, LockOfAHolderKilledInsideIsTakenOver) {
  CNodeDataManager nodes;
  ASSERT_TRUE(nodes.Init(kGroup, 1000));
  NodeRegistryHelperProcess holder("lock", kGroup, {});
  ASSERT_TRUE(holder.WaitReady());
  const DWORD holder_pid = holder.Pid();
  holder.Kill();

  TraceCapture cap(kTraceWarning);
  uint32_t id = 7600;
  const DWORD start = GetTickCount();
  EXPECT_TRUE(nodes.Insert(1, Self(), 7600, id));
  const DWORD took = GetTickCount() - start;
  EXPECT_GE(took, 950u);
  EXPECT_LT(took, 1500u);
  EXPECT_TRUE(cap.Has("[!P-RL-A!] taken over,pid = " + std::to_string(holder_pid) + "\n"));
  EXPECT_FALSE(cap.Has("[!P-NDM-ID!] time out\n"));
  EXPECT_TRUE(Lookup(nodes, 7600).found);
  // Released properly after the take-over: others get in at once.
  EXPECT_TRUE(nodes.Remove(7600));
  NodeRegistryHelperProcess next("insert", kGroup, {"3", "7601", "7601"});
  ASSERT_TRUE(next.WaitReady());
  EXPECT_EQ(next.Quit(), 0u);
  EXPECT_TRUE(Lookup(nodes, 7601).found);
}

// A live holder still makes others time out, and so does a holder that uses
// only the event, alive or killed: nobody can tell it died, so nobody may
// enter while it might still be inside.
TEST(SharedManagerBase, NoTakeOverFromLiveOrEventOnlyHolders) {
  CNodeDataManager nodes;
  ASSERT_TRUE(nodes.Init(kGroup, 300));
  {
    NodeRegistryHelperProcess holder("lock", kGroup, {});
    ASSERT_TRUE(holder.WaitReady());
    uint32_t id = 7700;
    EXPECT_FALSE(nodes.Insert(1, Self(), 7700, id));
    EXPECT_FALSE(nodes.Insert(1, Self(), 7700, id));  // no take-over on a second try either
    EXPECT_EQ(holder.Quit(), 0u);
  }
  NodeRegistryHelperProcess event_only("eventonly", kGroup, {});
  ASSERT_TRUE(event_only.WaitReady());
  uint32_t id = 7701;
  EXPECT_FALSE(nodes.Insert(1, Self(), 7701, id));
  event_only.Kill();
  EXPECT_FALSE(nodes.Insert(1, Self(), 7701, id));
  EXPECT_FALSE(Lookup(nodes, 7701).found);
}

}  // namespace

}  // namespace orv
