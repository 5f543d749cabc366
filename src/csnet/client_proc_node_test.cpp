// The client node against the service's datagram side played by a helper
// process: a node that starts before the service, follows it to another port
// when it restarts, and puts its listen port into every request it sends.
#include "csnet/client_proc_node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/little_endian.h"
#include "csnet/client_proc_node_proxy_impl.h"
#include "csnet/udp_port_owner.h"
#include "message/command_table.h"
#include "registry/client_server_data_manager.h"
#include "support/recording_node.h"
#include "support/trace_capture.h"
#include "support/trace_line_matcher.h"
#include "support/web_service_helper_process.h"

namespace orv {

namespace {

class TestNode : public CClientProcNode {
 public:
  // Stops while received_ and the override still exist. The base destructor runs after both are
  // gone, too late to end a thread that may still be delivering.
  ~TestNode() override { Stop(); }
  // Service thread.
  void OnReceiveMessage(const uint8_t* data, uint32_t length) override {
    received_.OnReceiveMessage(data, length);
  }
  using CClientProcNode::Proxy;
  RecordingNode received_;
};

// A message of any size, for the sizes no protocol message has.
class SizedMessage : public INMessage {
 public:
  explicit SizedMessage(uint32_t size) : INMessage(false, 0x20002001, 1, size), size_(size) {}
  bool Decode(const void*, uint32_t) override { return false; }
  // Size 0 gives null data, so SendMessageTo turns the message down before it writes the source
  // fields into the image.
  const uint8_t* GetData() override { return size_ == 0 ? nullptr : Image(); }
  uint32_t GetSize() const override { return size_; }

 private:
  uint32_t size_;
};

// The process id keeps test processes that run at the same time out of each other's registry
// group.
std::string TestGroup() { return "ORVCSNETTEST" + std::to_string(GetCurrentProcessId()); }

// Reads the registry through an accessor of its own, independent of the node under test. 0 stands
// both for a registry that did not open and for no recorded port.
uint32_t RecordedPort(const std::string& group) {
  CClientServerDataManager registry;
  return registry.Init(group.c_str(), 200) ? registry.Find() : 0;
}

// The answer's command and sequence number.
bool Answers(const std::vector<uint8_t>& bytes, const INMessage& request) {
  uint32_t is_response = 0, command = 0, sequence = 0;
  // A failed load makes the whole result false, so a short answer counts as no match. Only the low
  // byte of the response field is compared; the other three loaded bytes may hold anything.
  return LoadU32(bytes.data(), bytes.size(), INMessage::kIsResponseOffset,
                                &is_response) &&
         LoadU32(bytes.data(), bytes.size(), INMessage::kCommandOffset, &command) &&
         LoadU32(bytes.data(), bytes.size(), INMessage::kSequenceOffset,
                                &sequence) &&
         (is_response & 0xff) == 1 && command == request.GetCommand() &&
         sequence == request.GetSequence();
}

// One node lives through three phases without a second Start: no service, a first service, and a
// second one on another port. This works because SendMessageTo looks the port up again on each
// call.
TEST(ClientProcNode, StartsBeforeTheServiceAndFollowsItsRestart) {
  const std::string group = TestGroup();
  TestNode node;
  ASSERT_NE(node.Proxy(), nullptr);
  ASSERT_EQ(node.Start(group.c_str(), 0x20001), 1);
  const uint32_t listen = node.Proxy()->ListenPort();
  ASSERT_NE(listen, 0u);
  EXPECT_EQ(node.Proxy()->ServicePort(), 0u);

  CommandTraits<kCmdWebSetLoginState>::Request request;
  {
    // The responder already listens, so only the service port is missing: the logged pair is the
    // listen port and 0.
    TraceCapture cap(kTraceError);
    EXPECT_EQ(node.SendMessageTo(&request), 0);
    EXPECT_TRUE(cap.Has("[!PP-CSPNPI-SMT!] GetData Failed," + std::to_string(listen) + ",0\n"));
  }

  ServiceJournal journal;
  WebServiceHelperProcess first;
  ASSERT_TRUE(first.Start(group, {journal.Option()}));
  const uint32_t first_port = RecordedPort(group);
  ASSERT_NE(first_port, 0u);
  EXPECT_EQ(node.SendMessageTo(&request), 1);
  EXPECT_EQ(node.Proxy()->ServicePort(), first_port);
  auto got = node.received_.WaitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_TRUE(Answers(got[0], request));
  // The request as the service received it: 376 bytes from the listen port,
  // source module 0.
  const char expected_prefix[] = "cmd=20002001 seq=";
  ASSERT_EQ(journal.Lines().size(), 1u);
  // rfind with position 0 can match only at the start, so a result of 0 means the line begins with
  // the prefix.
  EXPECT_EQ(journal.Lines()[0].rfind(expected_prefix, 0), 0u);
  EXPECT_NE(journal.Lines()[0].find(" src=" + std::to_string(listen) + " mod=0 size=376 "),
            std::string::npos)
      << journal.Lines()[0];
  EXPECT_EQ(first.Quit(), 0);

  WebServiceHelperProcess second;
  // The second helper is told to keep off the first port. If it got the same number again, a node
  // that kept using its stored port would pass as well.
  ASSERT_TRUE(second.Start(group, {journal.Option(), "avoid=" + std::to_string(first_port)}));
  const uint32_t second_port = RecordedPort(group);
  ASSERT_NE(second_port, 0u);
  ASSERT_NE(second_port, first_port);
  CommandTraits<kCmdWebGetLoginState>::Request next;
  EXPECT_EQ(node.SendMessageTo(&next), 1);
  EXPECT_EQ(node.Proxy()->ServicePort(), second_port);
  // The recorder keeps earlier messages, so the wait is for two in total: the first service's
  // answer stays at index 0 and the new one is at index 1.
  got = node.received_.WaitFor(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_TRUE(Answers(got[1], next));
  EXPECT_EQ(second.Quit(), 0);
}

// Sends `request` until the node names the process behind the service port
// (the system's table names a port's owner once that process has used its
// socket, and the node reads it again at most once a second); null when it
// does not within a few seconds.
HANDLE WatchedProcess(TestNode& node, INMessage& request) {
  for (int i = 0; i < 40 && node.ServiceProcess() == nullptr; ++i) {
    if (node.SendMessageTo(&request) != 1) return nullptr;
    Sleep(100);
  }
  return node.ServiceProcess();
}

// The recorded port of a service that was killed stays in the registry while
// any process holds it open, and a datagram to it goes out without an error:
// the node finds no process behind it and refuses to send, a node made later
// at once, and a service started anew is used with no new node.
TEST(ClientProcNode, APortNoProcessHoldsIsNoPort) {
  const std::string group = TestGroup();
  TestNode node;
  ASSERT_EQ(node.Start(group.c_str(), 0x20001), 1);
  EXPECT_EQ(node.ServiceProcess(), nullptr);
  CommandTraits<kCmdWebGetLoginState>::Request request;
  WebServiceHelperProcess killed;
  ASSERT_TRUE(killed.Start(group));
  const uint32_t dead_port = RecordedPort(group);
  ASSERT_EQ(node.SendMessageTo(&request), 1);
  ASSERT_EQ(node.received_.WaitFor(1).size(), 1u);
  HANDLE process = WatchedProcess(node, request);
  ASSERT_NE(process, nullptr);
  EXPECT_EQ(GetProcessId(process), killed.Pid());
  // Steady: the same handle, nothing asked again.
  ASSERT_EQ(node.SendMessageTo(&request), 1);
  EXPECT_EQ(node.ServiceProcess(), process);

  killed.Kill();
  EXPECT_EQ(WaitForSingleObject(process, 5000), static_cast<DWORD>(WAIT_OBJECT_0));
  ASSERT_EQ(RecordedPort(group), dead_port);
  // The system lets go of a killed process's socket a moment after the
  // process ended (a wait on the process sees the end first).
  const DWORD ended = GetTickCount();
  while (IsUdpPortHeld(dead_port) && GetTickCount() - ended < 3000) Sleep(10);
  EXPECT_FALSE(IsUdpPortHeld(dead_port));
  node.ForgetServiceProcess();
  {
    TraceCapture cap(kTraceError);
    EXPECT_EQ(node.SendMessageTo(&request), 0);
    EXPECT_TRUE(cap.Has("[!PP-CSPNPI-SMT!] no process holds port " + std::to_string(dead_port) +
                        "\n"));
    TestNode later;
    ASSERT_EQ(later.Start(group.c_str(), 0x20001), 1);
    EXPECT_EQ(later.SendMessageTo(&request), 0);
  }

  WebServiceHelperProcess restarted;
  ASSERT_TRUE(restarted.Start(group, {"avoid=" + std::to_string(dead_port)}));
  ASSERT_EQ(node.SendMessageTo(&request), 1);
  EXPECT_EQ(GetProcessId(WatchedProcess(node, request)), restarted.Pid());
  EXPECT_EQ(restarted.Quit(), 0);
}

// No service is needed: the null and empty checks come before the port check, so neither message
// gets as far as the "GetData Failed" line.
TEST(ClientProcNode, RefusesMessagesItCannotSend) {
  const std::string group = TestGroup();
  TestNode node;
  ASSERT_EQ(node.Start(group.c_str(), 0x20001), 1);
  SizedMessage empty(0);
  TraceCapture cap(kTraceError);
  EXPECT_EQ(node.SendMessageTo(nullptr), 0);
  EXPECT_EQ(node.SendMessageTo(&empty), 0);
  EXPECT_TRUE(cap.Has("[!PP-CSPNPI-SMT!] Invalid Message,00000000\n"));
  EXPECT_TRUE(cap.Has("[!PP-CSPNPI-SMT!] Invalid Data,00000000,0\n"));
}

TEST(ClientProcNode, AMessageBeyondTheEventGoesOutEmpty) {
  const std::string group = TestGroup();
  ServiceJournal journal;
  WebServiceHelperProcess service;
  ASSERT_TRUE(service.Start(group, {journal.Option()}));
  TestNode node;
  ASSERT_EQ(node.Start(group.c_str(), 0x20001), 1);
  // 14004 bytes are more than the 14001 an event's data area holds, so the event logs an error and
  // carries no message.
  SizedMessage big(14004);
  TraceCapture cap(kTraceError);
  // The result is still 1: SendMessageTo looks neither at whether the event took the data nor at
  // what the sender returns.
  EXPECT_EQ(node.SendMessageTo(&big), 1);
  EXPECT_TRUE(HasWithAnyAddress(cap, "[!P-DTE-DTE!] invalid data,", ",14004\n"));
  // The empty event is refused by the service, which never notes it; the
  // next request still arrives.
  CommandTraits<kCmdWebDelLoginState>::Request request;
  EXPECT_EQ(node.SendMessageTo(&request), 1);
  ASSERT_EQ(node.received_.WaitFor(1).size(), 1u);
  // Read after the answer has come. The single line belongs to the second message's command, which
  // shows that the oversized one was not noted.
  ASSERT_EQ(journal.Lines().size(), 1u);
  EXPECT_EQ(journal.Lines()[0].rfind("cmd=20002003 ", 0), 0u);
}

TEST(ClientProcNode, StopTwiceAndStopWithoutStart) {
  const std::string group = TestGroup();
  TestNode never_started;
  // Stop returns 1 without a Start too: the responder has neither a port nor a started thread, so
  // both of its steps are skipped.
  EXPECT_EQ(never_started.Stop(), 1);
  TestNode node;
  ASSERT_EQ(node.Start(group.c_str(), 0x20001), 1);
  EXPECT_EQ(node.Stop(), 1);
  EXPECT_EQ(node.Proxy()->ListenPort(), 0u);
  EXPECT_EQ(node.Stop(), 1);
  // Nothing listens any more: a request could get no answer.
  CommandTraits<kCmdWebSetLoginState>::Request request;
  TraceCapture cap(kTraceError);
  // Both logged ports are 0: Stop cleared the listen port, and this test runs no service whose
  // port could be found.
  EXPECT_EQ(node.SendMessageTo(&request), 0);
  EXPECT_TRUE(cap.Has("[!PP-CSPNPI-SMT!] GetData Failed,0,0\n"));
}

TEST(ClientProcNodeProxyImpl, WithoutAnOwnerOpensNothing) {
  TraceCapture cap(kTraceError);
  // The constructor returns before it initialises responder and sender. Stop still gives 1, as
  // there is no port or thread to end.
  CClientProcNodeProxyImpl proxy(nullptr);
  EXPECT_TRUE(cap.Has("[!PP-CPNPI-CPNPI!] Invalid Data,00000000\n"));
  EXPECT_EQ(proxy.Stop(), 1);
}

}  // namespace

}  // namespace orv
