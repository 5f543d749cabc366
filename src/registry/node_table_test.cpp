/*
 * Runs the node table over 4096-byte images in ordinary memory, with sets of dead process ids and
 * live windows standing in for the system. Each test starts from a freshly initialised image,
 * places records with Put or Insert, runs one operation and reads the slots back through Slot. Put
 * writes a slot directly and can set up any state, while Insert goes through the slot search and
 * stores live records. Where the outcome alone does not show which path ran, the captured trace
 * text is compared too.
 */
#include "registry/node_table.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "support/trace_capture.h"

namespace orv {

namespace {

// A segment image, the process ids that count as dead and the ports that are
// live windows of a process.
struct Fixture {
  // Filled with 0xCC rather than zeros, so a byte that Initialise fails to write shows up in the
  // header test.
  std::vector<uint8_t> image = std::vector<uint8_t>(NodeTable::kSegmentSize, 0xCC);
  std::set<uint32_t> dead;
  std::set<std::pair<uint32_t, uint32_t>> windows;  // (port, process id)
  // Declared after image because it keeps a pointer into that buffer and members are built in
  // declaration order. The vector must not be resized afterwards.
  NodeTable table{image.data(), image.size()};

  Fixture() { NodeTable::Initialise(image.data(), static_cast<uint32_t>(image.size())); }

  // The callbacks are plain function pointers and cannot capture, so they reach the two sets
  // through context. The sets are read at call time, so a test may change them between inserts.
  NodeLiveness Liveness() {
    NodeLiveness liveness;
    liveness.process_alive = [](uint32_t pid, void* context) {
      return static_cast<Fixture*>(context)->dead.count(pid) == 0;
    };
    liveness.port_alive = [](uint32_t port, uint32_t pid, void* context) {
      return static_cast<Fixture*>(context)->windows.count({port, pid}) != 0;
    };
    liveness.context = this;
    return liveness;
  }
  bool Insert(uint32_t module, uint32_t pid, uint32_t port, uint32_t* node_id) {
    return table.InsertData(module, pid, port, node_id, Liveness());
  }
  // EXPECT_TRUE, because a fatal ASSERT needs a function returning void; a failed read then gives
  // the zeroed record.
  NodeRecord Slot(uint32_t i) const {
    NodeRecord r = {};
    EXPECT_TRUE(table.ReadSlot(i, &r));
    return r;
  }
  void Put(uint32_t i, NodeRecord r) { ASSERT_TRUE(table.WriteSlot(i, r)); }
};

void ExpectRecord(const NodeRecord& r, uint32_t id, uint32_t module, uint32_t pid, uint32_t port,
                  uint32_t state) {
  EXPECT_EQ(r.node_id, id);
  EXPECT_EQ(r.module, module);
  EXPECT_EQ(r.process_id, pid);
  EXPECT_EQ(r.port, port);
  EXPECT_EQ(r.state, state);
}

TEST(NodeTable, InitialiserWritesHeaderAndZeroesTheRest) {
  Fixture f;
  // The words are little-endian: 0x50504E44 is stored as 44 4E 50 50, and the size 4096, which is
  // 0x1000, as 00 10 00 00 at offset 16.
  const uint8_t header[20] = {0x44, 0x4E, 0x50, 0x50, 0x01, 0x00, 0x02, 0x00, 0, 0,
                              0,    0,    0,    0,    0,    0,    0x00, 0x10, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(f.image.begin(), f.image.begin() + 20),
            std::vector<uint8_t>(header, header + 20));
  for (size_t i = 20; i < f.image.size(); ++i) ASSERT_EQ(f.image[i], 0) << i;
  EXPECT_TRUE(NodeTable::Check(f.image.data(), 4096));
}

TEST(NodeTable, CheckerRefusesForeignHeaders) {
  struct Case { size_t offset; uint32_t value; const char* what; };
  const Case cases[] = {
      {0, 0x50504E45, "magic"}, {4, 0x20002, "version"}, {16, 4095, "size word"}};
  for (const Case& c : cases) {
    Fixture f;
    // Written past the table, whose own methods change slots only. Each case spoils one word of a
    // fresh header, so a refusal can come from that word alone.
    SegmentWriter(f.image.data(), f.image.size()).SetU32(c.offset, c.value);
    EXPECT_FALSE(NodeTable::Check(f.image.data(), 4096)) << c.what;
  }
  Fixture f;
  // The header still says 4096 here; one missing byte of view is enough for a refusal.
  EXPECT_FALSE(NodeTable::Check(f.image.data(), 4095)) << "short view";
  EXPECT_FALSE(NodeTable::Check(nullptr, 4096)) << "no view";
}

TEST(NodeTable, SameModuleAndProcessRewritesItsOwnSlot) {
  Fixture f;
  uint32_t id = 500;
  ASSERT_TRUE(f.Insert(0x20001, 77, 500, &id));
  TraceCapture cap(kTraceTrace);
  id = 600;
  // No window is registered, so port 500 counts as stale and slot 0 is taken over. The trace shows
  // module 0x20001 as 131073, and the warning ends with the old id and port, 500 and 500.
  ASSERT_TRUE(f.Insert(0x20001, 77, 601, &id));
  EXPECT_EQ(id, 600u);
  EXPECT_TRUE(cap.Has("[!P-NDM-ID] find alive,131073,77,601,600\n"));
  EXPECT_TRUE(cap.Has("[!P-NDM-ID] insert find alive,131073,77,601,600,500,500\n"));
  ExpectRecord(f.Slot(0), 600, 0x20001, 77, 601, 0);
  EXPECT_EQ(f.Slot(1).node_id, 0u);
}

// Which record of the same module and process an insert takes over, by the
// state of that record and whether its port is still a live window there.
TEST(NodeTable, AnotherLiveNodeOfTheProcessKeepsItsSlotAStaleOneIsTakenOver) {
  struct Case {
    const char* what;
    NodeRecord earlier;  // in slot 0; the insert is module 0x20001, pid 77, port 601
    bool port_is_live_window;
    uint32_t slot;       // where the insert lands
    uint32_t node_id;    // the id it comes back with
    bool warned;         // "insert find alive"
  };
  const Case cases[] = {
      {"another live node", {500, 0x20001, 77, 500, 0}, true, 1, 601, false},
      {"a stale record of this process", {500, 0x20001, 77, 500, 0}, false, 0, 601, true},
      {"the node's own record", {601, 0x20001, 77, 601, 0}, true, 0, 601, false},
      {"a restarted process's record", {500, 0x20001, 77, 500, 2}, true, 0, 500, false},
      {"another module", {500, 0x20002, 77, 500, 0}, true, 1, 601, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture f;
    f.Put(0, c.earlier);
    // Only the earlier record's port is registered. In the own-record case that is 601, the
    // inserting port itself, so the slot is reused although its window is live.
    if (c.port_is_live_window) f.windows.insert({c.earlier.port, 77});
    TraceCapture cap(kTraceWarning);
    uint32_t id = 601;
    ASSERT_TRUE(f.Insert(0x20001, 77, 601, &id));
    EXPECT_EQ(id, c.node_id);
    ExpectRecord(f.Slot(c.slot), c.node_id, 0x20001, 77, 601, 0);
    // A slot that was passed over must keep its record unchanged.
    if (c.slot != 0) ExpectRecord(f.Slot(0), 500, c.earlier.module, 77, 500, 0);
    EXPECT_EQ(cap.Has("[!P-NDM-ID] insert find alive,131073,77,601,601,500,500\n"), c.warned);
  }
}

TEST(NodeTable, SlotPriorityOwnThenLastSameIdThenFirstFree) {
  Fixture f;
  f.Put(1, {900, 5, 10, 900, 0});
  f.Put(3, {900, 6, 11, 901, 0});
  {
    TraceCapture cap(kTraceWarning);
    uint32_t id = 900;
    // The remembered slot moves from free slot 0 to slot 1 and then to slot 3, as both of these
    // hold id 900.
    ASSERT_TRUE(f.Insert(7, 12, 902, &id));
    EXPECT_TRUE(cap.Has("[!P-NDM-ID] find exist 900\n"));
    ExpectRecord(f.Slot(3), 900, 7, 12, 902, 0);  // the last same-id slot
    ExpectRecord(f.Slot(1), 900, 5, 10, 900, 0);
    EXPECT_EQ(f.Slot(0).node_id, 0u);
  }
  // An own record after a same-id slot wins over it.
  f.Put(5, {41, 8, 13, 41, 0});
  uint32_t id = 900;
  // Slots 1 and 3 still hold id 900 and are met first, but module 8 with process 13 matches slot 5
  // and ends the search there.
  ASSERT_TRUE(f.Insert(8, 13, 42, &id));
  ExpectRecord(f.Slot(5), 900, 8, 13, 42, 0);
  // Nothing matching: the first free slot.
  id = 1234;
  ASSERT_TRUE(f.Insert(9, 14, 1234, &id));
  ExpectRecord(f.Slot(0), 1234, 9, 14, 1234, 0);
}

TEST(NodeTable, RestartedProcessTakesOverItsOldId) {
  Fixture f;
  f.Put(4, {3000, 0x20001, 222, 3000, 2});  // moved to the new process 222
  uint32_t id = 4000;
  // Slots 0 to 3 are free, yet slot 4 is chosen. The record keeps id 3000 but gets the new port
  // 4000.
  ASSERT_TRUE(f.Insert(0x20001, 222, 4000, &id));
  EXPECT_EQ(id, 3000u);
  ExpectRecord(f.Slot(4), 3000, 0x20001, 222, 4000, 0);
}

TEST(NodeTable, FullTableCleansDeadFirstElseCannotFind) {
  Fixture f;
  // Process ids run from 100 to 302, one for each of the 203 slots, so no insert matches an
  // earlier record.
  for (uint32_t i = 0; i < NodeTable::kSlotCount; ++i) {
    uint32_t id = 1000 + i;
    ASSERT_TRUE(f.Insert(1, 100 + i, 1000 + i, &id)) << i;
  }
  {
    TraceCapture cap(kTraceError);
    uint32_t id = 5000;
    // No process is dead yet, so the cleaning frees nothing and the second search fails too.
    EXPECT_FALSE(f.Insert(1, 9999, 5000, &id));
    EXPECT_TRUE(cap.Has("[!P-NDM-ID] cannot find\n"));
  }
  f.dead = {100 + 7, 100 + 9};
  TraceCapture cap(kTraceDebug);
  uint32_t id = 5000;
  // One cleaning frees slots 7 and 9 together; the insert takes the first and leaves the other
  // free.
  ASSERT_TRUE(f.Insert(1, 9999, 5000, &id));
  EXPECT_TRUE(cap.Has("clean,1007,107,1007\n"));
  EXPECT_TRUE(cap.Has("clean,1009,109,1009\n"));
  ExpectRecord(f.Slot(7), 5000, 1, 9999, 5000, 0);
  EXPECT_EQ(f.Slot(9).node_id, 0u);
}

TEST(NodeTable, CleanLeavesRestartingAndProcesslessRecords) {
  Fixture f;
  f.Put(0, {1, 1, 50, 1, 2});  // restarting, dead process
  f.Put(1, {2, 1, 0, 2, 0});   // no process id
  f.Put(2, {3, 1, 51, 3, 0});  // dead
  f.Put(3, {4, 1, 52, 4, 0});  // alive
  // Process id 0 is listed as dead to show that slot 1 stays because it has no process id, not
  // because it passes the liveness test.
  f.dead = {50, 51, 0};
  f.table.CleanData(f.Liveness());
  ExpectRecord(f.Slot(0), 1, 1, 50, 1, 2);
  ExpectRecord(f.Slot(1), 2, 1, 0, 2, 0);
  ExpectRecord(f.Slot(2), 0, 0, 0, 0, 0);
  ExpectRecord(f.Slot(3), 4, 1, 52, 4, 0);
}

TEST(NodeTable, RemoveFreesOnlyTheFirstSlotOfTheId) {
  Fixture f;
  f.Put(2, {7, 1, 1, 1, 0});
  f.Put(5, {7, 2, 2, 2, 0});
  f.table.RemoveData(7);
  ExpectRecord(f.Slot(2), 0, 0, 0, 0, 0);
  EXPECT_EQ(f.Slot(5).node_id, 7u);
  f.table.RemoveData(12345);  // absent: nothing changes
  EXPECT_EQ(f.Slot(5).node_id, 7u);
}

TEST(NodeTable, WalksVisitEverySlotInOrderAndStopWhenAsked) {
  Fixture f;
  // Slot 202 is the last, so finding its id proves that the walk reaches the end.
  f.Put(202, {99, 1, 1, 1, 0});
  std::vector<uint32_t> ids;
  ASSERT_TRUE(f.table.EnumSlots(
      [](const NodeRecord* r, void* u) {
        static_cast<std::vector<uint32_t>*>(u)->push_back(r->node_id);
        return true;
      },
      &ids));
  ASSERT_EQ(ids.size(), 203u);
  EXPECT_EQ(ids[202], 99u);
  EXPECT_EQ(ids[0], 0u);

  int visited = 0;
  ASSERT_TRUE(f.table.UpdateSlots(
      [](NodeRecord* r, void* u) {
        r->state = 2;
        // The counter is raised before the comparison: the visits return true, true and false, so
        // slot 2 is still changed and slot 3 is never reached.
        return ++*static_cast<int*>(u) < 3;
      },
      &visited));
  EXPECT_EQ(visited, 3);
  EXPECT_EQ(f.Slot(2).state, 2u);
  EXPECT_EQ(f.Slot(3).state, 0u);
  // The reserved tail past the last slot is never written.
  for (size_t i = 4080; i < 4096; ++i) EXPECT_EQ(f.image[i], 0);
}

TEST(NodeTable, ReadOnlyOrMissingViewTouchesNothing) {
  Fixture f;
  // The cast selects the read-only constructor, as image.data() gives a writable pointer here.
  const NodeTable read_only(static_cast<const uint8_t*>(f.image.data()), f.image.size());
  // The copy is not const, so the writing methods can be called, but its writer is just as empty.
  NodeTable ro = read_only;
  EXPECT_FALSE(ro.WriteSlot(0, {1, 1, 1, 1, 0}));
  EXPECT_FALSE(ro.UpdateSlots([](NodeRecord*, void*) { return true; }, nullptr));
  uint32_t id = 1;
  EXPECT_FALSE(ro.InsertData(1, 1, 1, &id, NodeLiveness()));
  EXPECT_EQ(f.Slot(0).node_id, 0u);

  // A bare nullptr would fit both constructors. The size of 4096 must not make a null view count
  // as present.
  NodeTable none(static_cast<uint8_t*>(nullptr), 4096);
  EXPECT_FALSE(none.EnumSlots([](const NodeRecord*, void*) { return true; }, nullptr));
  EXPECT_FALSE(none.InsertData(1, 1, 1, &id, NodeLiveness()));
}

TEST(NodeTable, MergeStopsAtAnIdThatWouldChange) {
  Fixture old_segment;
  old_segment.Put(0, {10, 1, 100, 10, 0});
  old_segment.Put(1, {11, 2, 101, 11, 0});
  Fixture target;
  target.Put(7, {55, 2, 101, 55, 2});  // restarting record of old slot 1's node
  TraceCapture cap(kTraceError);
  // Old slot 0 goes into free slot 0. Old slot 1 then matches the restarting record in slot 7 and
  // gets id 55 instead of 11, so the trace reports index 1, inserted 1, and both ids.
  EXPECT_FALSE(target.table.MergeRecords(old_segment.table, target.Liveness()));
  EXPECT_TRUE(cap.Has("[!P-NDM-MD] merge failed,1,1,55,11\n"));
  ExpectRecord(target.Slot(0), 10, 1, 100, 10, 0);  // earlier records stay

  Fixture clean_target;
  // The same source merges fully without the restarting record, which shows that the record alone
  // caused the refusal.
  EXPECT_TRUE(clean_target.table.MergeRecords(old_segment.table, clean_target.Liveness()));
  ExpectRecord(clean_target.Slot(1), 11, 2, 101, 11, 0);
}

}  // namespace

}  // namespace orv
