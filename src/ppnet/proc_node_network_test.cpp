// Nodes in several processes: this test program is one node, helper
// processes are the others, in two groups.
#include "ppnet/proc_node.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "message/message_header_peek.h"
#include "message/message_req.h"
#include "registry/node_data_manager.h"
#include "support/inbox.h"
#include "support/node_helper_process.h"
#include "support/trace_capture.h"

namespace orv {

namespace {

const uint32_t kTestCommand = 0x7E570001;  // what the helper sends
const uint32_t kOwnModule = 0x7501;

struct Received {
  uint32_t source_id;
  uint32_t source_module;
  uint32_t command;
  uint32_t sequence;
};

class TestNode : public CProcNode {
 public:
  // Receiver thread.
  void OnReceiveMessage(const uint8_t* data, uint32_t length) override {
    const MessageHeaderPeek h = PeekMessageHeader(data, length);
    received_.Add({h.source_id, h.source_module, h.command, h.sequence});
  }
  std::vector<Received> Take() { return received_.Take(); }

 private:
  Inbox<Received> received_;
};

// "received <n> <id>,<module hex>,<command hex>,<sequence> ..." of a helper.
std::vector<Received> TakeFrom(NodeHelperProcess& helper) {
  std::istringstream in(helper.Command("received"));
  std::string word;
  size_t count = 0;
  in >> word >> count;
  std::vector<Received> got;
  while (in >> word) {
    Received r = {};
    if (std::sscanf(word.c_str(), "%u,%x,%x,%u", &r.source_id, &r.source_module, &r.command,
                    &r.sequence) == 4)
      got.push_back(r);
  }
  EXPECT_EQ(got.size(), count);
  helper.Command("clear");
  return got;
}

class ProcNodeNetworkTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    self_ = new TestNode;
    ASSERT_TRUE(self_->Start("ORVTNET1", kOwnModule, nullptr));
    a_ = new NodeHelperProcess({L"--group", L"ORVTNET1", L"--module", L"7502"});
    b_ = new NodeHelperProcess({L"--group", L"ORVTNET1", L"--module", L"7502"});
    c_ = new NodeHelperProcess({L"--group", L"ORVTNET2", L"--module", L"7502"});
    d_ = new NodeHelperProcess({L"--group", L"ORVTNET2", L"--module", L"7503"});
  }
  static void TearDownTestSuite() {
    delete a_;
    delete b_;
    delete c_;
    delete d_;
    self_->Stop();
    delete self_;
  }
  void SetUp() override {
    for (NodeHelperProcess* h : {a_, b_, c_, d_}) ASSERT_TRUE(h->Started());
  }

  // Which nodes got exactly one message `command`/`sequence` from `from_id`
  // of `from_module`: a bit per node, self 1, a 2, b 4, c 8, d 16. A node
  // with any other message counts as 0x100.
  static unsigned Receivers(uint32_t from_id, uint32_t from_module, uint32_t command,
                            uint32_t sequence) {
    std::vector<std::vector<Received>> all = {self_->Take(), TakeFrom(*a_), TakeFrom(*b_),
                                              TakeFrom(*c_), TakeFrom(*d_)};
    unsigned bits = 0;
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i].empty()) continue;
      const Received& r = all[i][0];
      if (all[i].size() == 1 && r.source_id == from_id && r.source_module == from_module &&
          r.command == command && r.sequence == sequence) {
        bits |= 1u << i;
      } else {
        bits |= 0x100;
      }
    }
    return bits;
  }

  static TestNode* self_;
  static NodeHelperProcess *a_, *b_, *c_, *d_;
};

TestNode* ProcNodeNetworkTest::self_ = nullptr;
NodeHelperProcess* ProcNodeNetworkTest::a_ = nullptr;
NodeHelperProcess* ProcNodeNetworkTest::b_ = nullptr;
NodeHelperProcess* ProcNodeNetworkTest::c_ = nullptr;
NodeHelperProcess* ProcNodeNetworkTest::d_ = nullptr;

TEST_F(ProcNodeNetworkTest, NodesOfOneGroupFindEachOtherInTheRegistry) {
  uint32_t pid = 0;
  ASSERT_TRUE(self_->GetNodeProcessInfo(a_->NodeId(), &pid));
  EXPECT_EQ(pid, a_->Pid());
  EXPECT_EQ(a_->Command("pid " + std::to_string(self_->GetID())),
            "pid " + std::to_string(GetCurrentProcessId()));
  EXPECT_EQ(a_->Command("pid " + std::to_string(b_->NodeId())),
            "pid " + std::to_string(b_->Pid()));
  // Another group's node is not in this group's registry.
  EXPECT_EQ(a_->Command("pid " + std::to_string(c_->NodeId())), "fail");
}

TEST_F(ProcNodeNetworkTest, MessagesReachExactlyTheAddressedNodes) {
  const unsigned kSelf = 1, kA = 2, kB = 4, kC = 8, kD = 16;
  struct Case {
    const char* what;
    uint32_t node_id;
    uint32_t module;
    const char* group;
    unsigned receivers;
  } cases[] = {
      {"module in a group", 0, 0x7502, "ORVTNET1", kA | kB},
      {"module in the other group", 0, 0x7502, "ORVTNET2", kC},
      {"node id in a group, module ignored", a_->NodeId(), 0x7503, "ORVTNET1", kA},
      {"node id of another group's node", c_->NodeId(), 0, "ORVTNET1", 0},
      {"node id in the own group", b_->NodeId(), 0, nullptr, kB},
      {"whole group", 0, 0, "ORVTNET1", kSelf | kA | kB},
      {"module across every listed group", 0, 0x7502, nullptr, kA | kB | kC},
      {"other module across every listed group", 0, 0x7503, nullptr, kD},
      {"a module nobody has", 0, 0x75FF, nullptr, 0},
  };
  for (const Case& c : cases) {
    MessageReq request(0x7E570002);
    // True exactly when some node took the frame.
    ASSERT_EQ(self_->SendMessageTo(&request, c.node_id, c.module, c.group), c.receivers != 0)
        << c.what;
    EXPECT_EQ(request.GetSourceId(), self_->GetID()) << c.what;
    EXPECT_EQ(Receivers(self_->GetID(), kOwnModule, 0x7E570002, request.GetSequence()),
              c.receivers)
        << c.what;
  }
}

TEST_F(ProcNodeNetworkTest, AnotherProcessReachesThisNodeByIdWithItsOwnSource) {
  const std::string answer = a_->Command("send " + std::to_string(self_->GetID()) + " 0 -");
  ASSERT_EQ(answer.rfind("ok ", 0), 0u) << answer;
  const uint32_t sequence = (uint32_t)std::stoul(answer.substr(3));
  EXPECT_EQ(Receivers(a_->NodeId(), 0x7502, kTestCommand, sequence), 1u);

  const std::string to_group = d_->Command("send 0 7501 ORVTNET1");
  ASSERT_EQ(to_group.rfind("ok ", 0), 0u) << to_group;
  EXPECT_EQ(Receivers(d_->NodeId(), 0x7503, kTestCommand,
                      (uint32_t)std::stoul(to_group.substr(3))),
            1u);
}

TEST_F(ProcNodeNetworkTest, ANodeInNoGroupStillSendsToANamedGroup) {
  TestNode outsider;
  ASSERT_TRUE(outsider.Start(nullptr, 0x7504, nullptr));
  MessageReq request(0x7E570005);
  ASSERT_TRUE(outsider.SendMessageTo(&request, 0, 0x7502, "ORVTNET1"));
  EXPECT_EQ(Receivers(outsider.GetID(), 0x7504, 0x7E570005, request.GetSequence()), 2u | 4u);
  EXPECT_TRUE(outsider.Stop());
}

struct PortZeroSearch {
  uint32_t node_id;
  uint32_t position;  // among the records of the module before it
  bool found;
};

// Runs on the test thread, inside the registry walk.
bool FindPosition(const NodeRecord* record, void* user_data) {
  auto* search = static_cast<PortZeroSearch*>(user_data);
  if (record->node_id == search->node_id) {
    search->found = true;
    return false;
  }
  if (record->module == 0x7502) ++search->position;
  return true;
}

TEST_F(ProcNodeNetworkTest, ARecordWithPortZeroIsSkippedWithItsWarning) {
  CNodeDataManager registry;
  ASSERT_TRUE(registry.Init("ORVTNET1", 1000));
  uint32_t id = 0x0BAD0001;
  ASSERT_TRUE(registry.Insert(0x7502, GetCurrentProcessId(), 0, id));
  PortZeroSearch search = {id, 0, false};
  registry.EnumData(&FindPosition, &search);
  ASSERT_TRUE(search.found);

  TraceCapture cap(kTraceTrace);
  MessageReq request(0x7E570003);
  ASSERT_TRUE(self_->SendMessageTo(&request, 0, 0x7502, "ORVTNET1"));
  EXPECT_TRUE(cap.Has("[!PP-PNPI-GP!] ORVTNET1," + std::to_string(search.position) + "\n"));
  EXPECT_EQ(Receivers(self_->GetID(), kOwnModule, 0x7E570003, request.GetSequence()), 2u | 4u);
  registry.Remove(id);
  registry.Clear();
}

// The messages of the lines from Fault to Info that the calling thread
// wrote, without the scope tracer's slow-call lines: what a log at Info shows
// of a send (the transport's Debug lines carry random lengths).
std::vector<std::string> InfoMessagesOfThisThread(const TraceCapture& cap) {
  const std::string thread = " TH: " + std::to_string(GetCurrentThreadId()) + " ";
  std::vector<std::string> own;
  for (const std::string& line : cap.Lines()) {
    if (line.rfind("Debug ", 0) == 0 || line.rfind("Trace ", 0) == 0) continue;
    if (line.find(thread) == std::string::npos) continue;
    // "<level> TH: <tid> TS: <ms> <function> <message>"
    size_t at = 0;
    for (int blank = 0; blank < 6 && at != std::string::npos; ++blank) at = line.find(' ', at + 1);
    if (at == std::string::npos) continue;
    const std::string message = line.substr(at + 1);
    if (message.rfind("Function ", 0) != 0) own.push_back(message);
  }
  return own;
}

// Sending to the own group reads the registry the node holds open below
// Trace and a temporary one at Trace: the same lines, the same receivers,
// and a segment with a damaged header refused alike.
TEST_F(ProcNodeNetworkTest, TheOwnGroupIsReadAlikeAtEveryLevel) {
  CNodeDataManager registry;
  ASSERT_TRUE(registry.Init("ORVTNET1", 1000));
  auto* magic = static_cast<uint8_t*>(registry.GetData());
  ASSERT_NE(magic, nullptr);
  for (bool damaged : {false, true}) {
    if (damaged) magic[0] ^= 0xFF;
    std::vector<std::string> lines_by_level[2];
    const int levels[2] = {kTraceInfo, kTraceTrace};
    // One request sent twice, so that both lines carry its sequence number.
    MessageReq request(0x7E570004);
    for (int i = 0; i < 2; ++i) {
      {
        TraceCapture cap(levels[i]);
        // A damaged registry lists no port: nobody took the frame.
        ASSERT_EQ(self_->SendMessageTo(&request, 0, 0x7502, "ORVTNET1"), !damaged);
        lines_by_level[i] = InfoMessagesOfThisThread(cap);
        EXPECT_TRUE(cap.Has("name = ORVTNET1\n")) << levels[i];
        EXPECT_EQ(cap.Has("[!PP-PNPI-GP!] ORVTNET1\n"), damaged) << levels[i];
        EXPECT_EQ(cap.Has("[!P-SMB-O!] check failed\n"), damaged) << levels[i];
      }
      EXPECT_EQ(Receivers(self_->GetID(), kOwnModule, 0x7E570004, request.GetSequence()),
                damaged ? 0u : 2u | 4u)
          << levels[i];
    }
    EXPECT_EQ(lines_by_level[0], lines_by_level[1]) << damaged;
    if (damaged) magic[0] ^= 0xFF;
  }
  registry.Clear();
}

}  // namespace

}  // namespace orv
