#include "ppnet/proc_node.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/address_bits.h"
#include "message/message_header_peek.h"
#include "message/message_req.h"
#include "ppnet/node_record_lookup.h"
#include "ppnet/proc_node_proxy_impl.h"
#include "registry/node_data_manager.h"
#include "support/node_helper_process.h"
#include "support/trace_capture.h"
#include "transport/msgwnd/window_port.h"

namespace orv {

namespace {

const char kGroup[] = "ORVTNODEA";

class TestNode : public CProcNode {
 public:
  // Receiver thread.
  void OnReceiveMessage(const uint8_t*, uint32_t) override {}
  CProcNodeProxyImpl& Impl() { return *Proxy(); }
};

void ExpectNotStarted(TestNode& node) {
  EXPECT_EQ(node.GetID(), 0u);
  const NodeBaseData& base = node.Impl().BaseData();
  EXPECT_EQ(base.node_id | base.module | base.process_id | base.port, 0u);
  EXPECT_EQ(node.Impl().Responder().Window(), nullptr);
  uint32_t length = 64;
  char name[64];
  EXPECT_FALSE(node.GetGroup(name, &length));
}

TEST(ProcNodeStart, RefusesModuleOrProcessIdZeroBeforeCreatingAnything) {
  TestNode node;
  TraceCapture cap(kTraceTrace);
  EXPECT_FALSE(node.Start(kGroup, 0, nullptr));
  EXPECT_TRUE(cap.Has("[!PP-PNPI-RGN!] Invalid Data,0," + std::to_string(GetCurrentProcessId()) +
                      "\n"));
  EXPECT_FALSE(node.Impl().RegisterNode(kGroup, 0x7401, 0, nullptr));
  EXPECT_TRUE(cap.Has("[!PP-PNPI-RGN!] Invalid Data,29697,0\n"));
  for (const std::string& m : cap.Messages())
    EXPECT_EQ(m.find("module = "), std::string::npos) << m;
  ExpectNotStarted(node);
}

TEST(ProcNodeStart, WithoutAGroupRegistersWithThePortAsNodeId) {
  TestNode node;
  TraceCapture cap(kTraceTrace);
  const NodeStartOptions options = {2, 5, 150, 700, 1000};
  ASSERT_TRUE(node.Start(nullptr, 0x7401, &options));
  const uint32_t pid = GetCurrentProcessId();
  const uint32_t port = node.Impl().Responder().Port();
  ASSERT_NE(port, 0u);
  EXPECT_EQ(node.GetID(), port);
  const NodeBaseData& base = node.Impl().BaseData();
  EXPECT_EQ(base.port, port);
  EXPECT_EQ(base.module, 0x7401u);
  EXPECT_EQ(base.process_id, pid);
  EXPECT_EQ(node.Impl().LockWait(), 1000u);
  EXPECT_EQ(node.Impl().Responder().HeartbeatInterval(), 150u);
  EXPECT_EQ(node.Impl().Responder().ProtectInterval(), 700u);
  EXPECT_TRUE(cap.Has("[!PP-PNPI-RGN!] module = 29697,pid = " + std::to_string(pid) + "\n"));
  EXPECT_TRUE(cap.Has("150 700 1000\n"));
  EXPECT_TRUE(cap.Has("[!PP-PNPI-RGN!] module = 29697,pid = " + std::to_string(pid) +
                      ",port = " + std::to_string(port) + "\n"));
  uint32_t length = 64;
  char name[64];
  EXPECT_FALSE(node.GetGroup(name, &length));  // in no group
  EXPECT_FALSE(node.SetUserData("key", "v", 1));
  uint32_t found = 0;
  EXPECT_FALSE(node.GetNodeProcessInfo(port, &found));
  EXPECT_TRUE(cap.Has("[!PP-PNPI-GNPD!] Data Close\n"));

  EXPECT_TRUE(node.Stop());
  ExpectNotStarted(node);
  EXPECT_FALSE(IsWindow(WindowFromPort(port)));
}

TEST(ProcNodeStop, BeforeStartChangesNothing) {
  TestNode node;
  TraceCapture cap(kTraceWarning);
  EXPECT_TRUE(node.Stop());
  EXPECT_EQ(cap.Messages(), std::vector<std::string>{"[!PP-PNPI-RVN!]\n"});
  ExpectNotStarted(node);
  EXPECT_TRUE(node.Stop());
}

TEST(ProcNodeGroup, ReportsTheNeededLengthsOfTheGroupNameAndUserData) {
  TestNode node;
  ASSERT_TRUE(node.Start(kGroup, 0x7401, nullptr));
  const uint32_t size = static_cast<uint32_t>(std::strlen(kGroup));

  char name[16];
  std::memset(name, 'x', sizeof name);
  uint32_t length = size - 1;
  EXPECT_FALSE(node.GetGroup(name, &length));
  EXPECT_EQ(length, size);
  EXPECT_EQ(name[0], 'x');
  length = 0;
  EXPECT_FALSE(node.GetGroup(nullptr, &length));
  EXPECT_EQ(length, size);
  length = size;
  EXPECT_TRUE(node.GetGroup(name, &length));
  EXPECT_EQ(length, size);
  EXPECT_EQ(std::string(name, size), kGroup);
  EXPECT_EQ(name[size], 'x') << "the copied name is not terminated";

  ASSERT_TRUE(node.SetUserData("ticket", "abcdef", 6));
  char value[8] = {};
  length = 0;
  EXPECT_FALSE(node.GetUserData("ticket", nullptr, &length));
  EXPECT_EQ(length, 6u);
  length = 5;
  EXPECT_FALSE(node.GetUserData("ticket", value, &length));
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(value[0], 0);
  length = sizeof value;
  EXPECT_TRUE(node.GetUserData("ticket", value, &length));
  EXPECT_EQ(length, 6u);
  EXPECT_STREQ(value, "abcdef");

  TraceCapture cap(kTraceTrace);
  length = sizeof value;
  EXPECT_FALSE(node.GetUserData("missing", value, &length));
  EXPECT_TRUE(cap.Has("[!PP-PNPI-FUD!] Find Failed,Key = missing\n"));
  EXPECT_TRUE(node.RemoveUserData("ticket"));
  EXPECT_FALSE(node.GetUserData("ticket", value, &length));
  EXPECT_FALSE(node.SetUserData("ticket", nullptr, 3));
  EXPECT_FALSE(node.SetUserData("ticket", "a", 0));
  EXPECT_TRUE(node.Stop());
}

TEST(ProcNodeProcessData, FindsLiveNodesAndFailsForAnExitedProcess) {
  TestNode node;
  ASSERT_TRUE(node.Start(kGroup, 0x7401, nullptr));
  uint32_t pid = 0;
  EXPECT_TRUE(node.GetNodeProcessInfo(node.GetID(), &pid));
  EXPECT_EQ(pid, GetCurrentProcessId());

  NodeHelperProcess helper({L"--group", L"ORVTNODEA", L"--module", L"7402"});
  ASSERT_TRUE(helper.Started());
  EXPECT_TRUE(node.GetNodeProcessInfo(helper.NodeId(), &pid));
  EXPECT_EQ(pid, helper.Pid());
  ASSERT_TRUE(helper.Kill());  // its record stays behind

  TraceCapture cap(kTraceTrace);
  pid = 77;
  EXPECT_FALSE(node.GetNodeProcessInfo(helper.NodeId(), &pid));
  EXPECT_EQ(pid, 0u);
  EXPECT_TRUE(cap.Has("[!PP-PNPI-GNPD!] data failed,id = " + std::to_string(helper.NodeId()) +
                      ",pid = " + std::to_string(helper.Pid()) + "\n"));
  EXPECT_FALSE(node.GetNodeProcessInfo(0x7FFFFFF0, &pid));
  EXPECT_TRUE(cap.Has("[!PP-PNPI-GNPD!] data failed,id = 2147483632,pid = 0\n"));
  EXPECT_FALSE(node.GetNodeProcessInfo(0, &pid));
  char line[64];
  std::snprintf(line, sizeof line, "[!PP-PNPI-GNPD!] Invalid Data,%08x,0\n",
                AddressBits(&pid));
  EXPECT_TRUE(cap.Has(line));
  EXPECT_TRUE(node.Stop());
}

// A message whose image the user record cannot carry whole.
class SizedMessage : public INMessage {
 public:
  explicit SizedMessage(uint32_t size) : INMessage(false, 0x7E570004, 1, size), size_(size) {}
  bool Decode(const void*, uint32_t) override { return false; }
  const uint8_t* GetData() override { return size_ ? Image() : nullptr; }
  uint32_t GetSize() const override { return size_; }

 private:
  uint32_t size_;
};

TEST(ProcNodeRefusals, MessagesWithoutAnImageOrTooLongForOneRecord) {
  TestNode node;
  TraceCapture cap(kTraceTrace);
  SizedMessage empty(0);
  EXPECT_FALSE(node.SendMessageTo(&empty, 0, 0x7402, kGroup));
  EXPECT_TRUE(cap.Has("[!PP-PNPI-SD!] Invalid Data,00000000,0\n"));
  SizedMessage longest(14000);
  EXPECT_FALSE(node.SendMessageTo(&longest, 0, 0x7402, kGroup));
  EXPECT_TRUE(cap.Has("[!PP-PNPI-SD!] get base data failed,0,0\n"));
  SizedMessage too_long(14001);
  cap.Clear();
  EXPECT_FALSE(node.SendMessageTo(&too_long, 0, 0x7402, kGroup));
  char line[64];
  std::snprintf(line, sizeof line, "[!PP-PNPI-SD!] Invalid Data,%08x,14001\n",
                AddressBits(too_long.GetData()));
  EXPECT_TRUE(cap.Has(line));
}

TEST(ProcNodeRefusals, SendAndProtectionRequestsOfANodeThatIsNotRegistered) {
  TestNode node;
  TraceCapture cap(kTraceTrace);
  EXPECT_FALSE(node.SendMessageTo(nullptr, 0, 0x7402, kGroup));
  EXPECT_TRUE(cap.Has("[!PP-PNPI-SD!] Invalid Data,00000000\n"));
  MessageReq request(0x7E570002);
  EXPECT_FALSE(node.SendMessageTo(&request, 0, 0x7402, kGroup));
  EXPECT_TRUE(cap.Has("[!PP-PNPI-SD!] get base data failed,0,0\n"));
  const uint32_t protector = 5;
  EXPECT_FALSE(node.SetNodeAttribute(&protector));
  EXPECT_FALSE(node.SetNodeAttribute(nullptr));
  const std::string pid = std::to_string(GetCurrentProcessId());
  char line[96];
  std::snprintf(line, sizeof line, "[!PP-PNPI-SNA!] Invalid Data,%08x,0,%s\n",
                AddressBits(&protector), pid.c_str());
  EXPECT_TRUE(cap.Has(line));
  EXPECT_TRUE(cap.Has("[!PP-PNPI-SNA!] Invalid Data,00000000,0," + pid + "\n"));
}

// A node that counts the test requests (command 0x7E570001) reaching it.
class CountingNode : public CProcNode {
 public:
  // Receiver thread.
  void OnReceiveMessage(const uint8_t* data, uint32_t length) override {
    if (PeekMessageHeader(data, length).command != 0x7E570001) return;
    std::lock_guard<std::mutex> guard(lock_);
    ++count_;
  }
  // Waits up to 5 s for `count` requests.
  bool WaitFor(int count) {
    for (int waited = 0; waited < 5000; waited += 10) {
      {
        std::lock_guard<std::mutex> guard(lock_);
        if (count_ >= count) return true;
      }
      Sleep(10);
    }
    return false;
  }
  uint32_t Port() { return Proxy()->BaseData().port; }

 private:
  std::mutex lock_;
  int count_ = 0;
};

// What a group's node registry records for `node_id` (zeros when nothing).
NodeRecordLookup RecordIn(const char* group, uint32_t node_id) {
  CNodeDataManager registry;
  if (!registry.Open(group)) return NodeRecordLookup();
  const NodeRecordLookup found = FindNodeRecord(registry, node_id);
  registry.Clear();
  return found;
}

// A running node moved to another group is found there, reaches the nodes
// there and is reached by them; its records leave the new group with Stop.
TEST(ProcNodeGroup, SetGroupMovesARunningNodeIntoTheOtherGroup) {
  CountingNode node;
  ASSERT_TRUE(node.Start("ORVTMOVEA", 0x7401, nullptr));
  NodeHelperProcess other({L"--group", L"ORVTMOVEB", L"--module", L"7402"});
  ASSERT_TRUE(other.Started());
  ASSERT_TRUE(node.SetGroup("ORVTMOVEB"));

  char name[16] = {};
  uint32_t length = sizeof name;
  ASSERT_TRUE(node.GetGroup(name, &length));
  EXPECT_EQ(std::string(name, length), "ORVTMOVEB");
  const uint32_t node_id = node.GetID();
  const NodeRecordLookup record = RecordIn("ORVTMOVEB", node_id);
  EXPECT_EQ(record.process_id, GetCurrentProcessId());
  EXPECT_EQ(record.port, node.Port());

  // The other node addresses it by id within the group, and it reaches the
  // other node by module in its group and by id.
  EXPECT_EQ(other.Command("send " + std::to_string(node.GetID()) + " 7401 ORVTMOVEB").rfind("ok ", 0),
            0u);
  EXPECT_TRUE(node.WaitFor(1));
  MessageReq request(0x7E570001);
  EXPECT_TRUE(node.SendMessageTo(&request, 0, 0x7402, "ORVTMOVEB"));
  EXPECT_TRUE(node.SendMessageTo(&request, other.NodeId(), 0, nullptr));
  EXPECT_EQ(other.Command("received").rfind("received 2", 0), 0u);

  EXPECT_TRUE(node.Stop());
  EXPECT_EQ(RecordIn("ORVTMOVEB", node_id).port, 0u);
}

// Senders on other threads read the node registry the node holds open while
// the owner's thread moves the node between two groups and stops and starts
// it: no read may meet a view that is being unmapped.
TEST(ProcNodeRaces, SendsWhileAnotherThreadMovesOrStopsTheNode) {
  TestNode node;
  const NodeStartOptions options = {2, 5, 100, 500, 1000};
  ASSERT_TRUE(node.Start("ORVTRACEA", 0x7401, &options));
  std::atomic<bool> done{false};
  std::atomic<int> sends{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < 4; ++t) {
    senders.emplace_back([&, t] {
      MessageReq request(0x7E570005);
      // No node of module 0x7409 exists, and no node 12345: every send reads
      // the registry and delivers nothing.
      const char* groups[] = {"ORVTRACEA", "ORVTRACEB", nullptr};
      for (int i = 0; !done; ++i) {
        const char* group = groups[(i + t) % 3];
        node.SendMessageTo(&request, group ? 0 : 12345, 0x7409, group);
        ++sends;
      }
    });
  }
  const DWORD start = GetTickCount();
  int moves = 0;
  while (GetTickCount() - start < 3000 || moves < 20) {
    EXPECT_TRUE(node.SetGroup("ORVTRACEB"));
    EXPECT_TRUE(node.SetGroup("ORVTRACEA"));
    if (++moves % 4 == 0) {
      EXPECT_TRUE(node.Stop());
      EXPECT_TRUE(node.Start("ORVTRACEA", 0x7401, &options));
    }
  }
  done = true;
  for (std::thread& sender : senders) sender.join();
  EXPECT_GT(sends.load(), 1000);
  uint32_t pid = 0;
  EXPECT_TRUE(node.GetNodeProcessInfo(node.GetID(), &pid)) << "still in its group";
  EXPECT_TRUE(node.Stop());
}

}  // namespace

}  // namespace orv
