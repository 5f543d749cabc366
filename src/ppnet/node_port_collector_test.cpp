#include "ppnet/node_port_collector.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/trace_capture.h"

namespace orv {

namespace {

// Registry slots in order: {node id, module, process id, port, state}.
const NodeRecord kSlots[] = {
    {0, 0, 0, 0, 0},          {11, 0x10001, 100, 0xA1, 0}, {12, 0x20001, 101, 0xA2, 0},
    {13, 0x10001, 102, 0, 0}, {11, 0x10001, 103, 0xA4, 0}, {14, 0x10001, 104, 0xA5, 2},
};

std::vector<uint32_t> Collect(uint32_t node_id, uint32_t module, size_t* visited) {
  NodePortCollector collector(node_id, module);
  *visited = 0;
  for (const NodeRecord& slot : kSlots) {
    ++*visited;
    if (!NodePortCollector::Visit(&slot, &collector)) break;
  }
  std::vector<uint32_t> ports = {0x77};  // appended to, never emptied
  collector.AppendTo("GROUPT", &ports);
  return ports;
}

TEST(NodePortCollector, PicksByIdThenModuleThenEveryPort) {
  struct Case {
    uint32_t node_id;
    uint32_t module;
    std::vector<uint32_t> ports;
    size_t visited;
  } cases[] = {
      {11, 0, {0x77, 0xA1}, 2},                  // first record with the id; the walk stops
      {11, 0x20001, {0x77, 0xA1}, 2},            // the id wins over the module
      {99, 0, {0x77}, 6},                        // no such id
      {0, 0x10001, {0x77, 0xA1, 0xA4, 0xA5}, 6},  // every record of the module, port 0 skipped
      {0, 0x30001, {0x77}, 6},
      {0, 0, {0x77, 0xA1, 0xA2, 0xA4, 0xA5}, 6},  // every port that is not 0
  };
  for (const Case& c : cases) {
    size_t visited = 0;
    EXPECT_EQ(Collect(c.node_id, c.module, &visited), c.ports) << c.node_id << "," << c.module;
    EXPECT_EQ(visited, c.visited) << c.node_id << "," << c.module;
  }
}

TEST(NodePortCollector, WarnsOfEachPortZeroWithItsPosition) {
  TraceCapture cap(kTraceTrace);
  size_t visited = 0;
  Collect(0, 0x10001, &visited);
  EXPECT_TRUE(cap.Has("[!PP-PNPI-GP!] GROUPT,1\n"));
  cap.Clear();
  Collect(13, 0, &visited);  // the id's record has port 0
  EXPECT_TRUE(cap.Has("[!PP-PNPI-GP!] GROUPT,0\n"));
  cap.Clear();
  Collect(0, 0, &visited);  // a walk of every port never collects a 0
  EXPECT_TRUE(cap.Messages().empty());
}

}  // namespace

}  // namespace orv
