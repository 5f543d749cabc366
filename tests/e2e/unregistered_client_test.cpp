// The state client's factory when the client's node cannot get a record in
// the group's node registry: the registry is full, or another live process
// holds its lock far past the lock's time-out. Such a client could never be
// answered (the service answers the nodes it finds there), so the factory
// refuses it with a line that says why; once a slot frees or the lock is
// released a new client is made and answered. The factory runs in this
// process (so that its lines can be read); the service and the lock holder
// run in processes of their own.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "base/meeting_point.h"
#include "registry/node_data_manager.h"
#include "orvlumenclient.h"
#include "support/node_registry_helper_process.h"
#include "support/state_service_process.h"
#include "support/trace_capture.h"

namespace orv {

namespace {

using Clock = std::chrono::steady_clock;
using StateClient = std::unique_ptr<IOrvStateClient, decltype(&orvReleaseStateClient)>;

StateClient Create() { return StateClient(orvCreateStateClient(), &orvReleaseStateClient); }

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

const char kRefusedLine[] =
    "[!LU-LC-SU!] Register Failed: the node registry of GROUPQUICK200 is full or its lock was "
    "held past 1000 ms\n";

// Sets and reads back one account: the client is answered.
void ExpectAnswered(IOrvStateClient* client) {
  ASSERT_NE(client, nullptr);
  ASSERT_EQ(client->SetLoginState2("unregistered", "test", 1, 2, 3, "hello"), 1);
  unsigned int value = 0, size = 80;
  char data[1024] = {}, text[80] = {};
  ASSERT_EQ(client->GetLoginState3("unregistered", "test", &value, data, text, &size), 1);
  EXPECT_STREQ(text, "hello");
}

// Every free slot filled with records of this (live) process.
std::vector<uint32_t> FillRegistry(CNodeDataManager& nodes) {
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < NodeTable::kSlotCount; ++i) {
    uint32_t id = 0x7100 + i;
    if (!nodes.Insert(0x30000 + i, GetCurrentProcessId(), 0x7100 + i, id)) break;
    ids.push_back(id);
  }
  return ids;
}

TEST(UnregisteredClient, AFullRegistryIsRefusedAtCreateAndAFreedSlotIsUsed) {
  StateServiceProcess service;
  ASSERT_TRUE(service.WaitReady());
  CNodeDataManager nodes;
  ASSERT_TRUE(nodes.Init(kServiceGroupName, 1000));
  const std::vector<uint32_t> ids = FillRegistry(nodes);
  ASSERT_FALSE(ids.empty());
  {
    TraceCapture cap(kTraceWarning);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(Create(), nullptr);
    EXPECT_LT(MsSince(start), 3000.0);
    EXPECT_TRUE(cap.Has(kRefusedLine));
  }
  ASSERT_TRUE(nodes.Remove(ids.back()));
  StateClient client = Create();
  ExpectAnswered(client.get());
  client.reset();
  for (uint32_t id : ids) nodes.Remove(id);
}

// The lock is held by another live process for 20 s: every factory call
// meanwhile is refused within a few lock time-outs, and the first after the
// holder let go makes a client that is answered.
TEST(UnregisteredClient, ALockHeldByAnotherProcessIsRefusedAtCreateUntilReleased) {
  StateServiceProcess service;
  ASSERT_TRUE(service.WaitReady());
  NodeRegistryHelperProcess holder("lock", kServiceGroupName, {});
  ASSERT_TRUE(holder.WaitReady());
  const Clock::time_point held = Clock::now();
  while (MsSince(held) < 20000.0) {
    TraceCapture cap(kTraceWarning);
    const Clock::time_point start = Clock::now();
    EXPECT_EQ(Create(), nullptr);
    EXPECT_LT(MsSince(start), 5000.0);
    EXPECT_TRUE(cap.Has(kRefusedLine));
    Sleep(2000);
  }
  EXPECT_EQ(holder.Quit(), 0u);
  StateClient client = Create();
  ExpectAnswered(client.get());
}

}  // namespace

}  // namespace orv
