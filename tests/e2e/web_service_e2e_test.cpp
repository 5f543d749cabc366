// The web client of the real DLL against the real service over datagrams:
// every operation with the fields the journal saw on the wire, the test
// options on the datagram side, the port in the client-server registry while
// the service runs and withdrawn after it, and a web client that was there
// before the service.
#include <gtest/gtest.h>
#include <winsock2.h>
#include <windows.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/little_endian.h"
#include "channel/data_transmition_event.h"
#include "channel/ipc_sender.h"
#include "message/command_table.h"
#include "orvlumenclient.h"
#include "registry/client_server_data_manager.h"
#include "support/client_dll.h"
#include "support/state_service_process.h"
#include "support/winsock_for_tests.h"
#include "transport/socket/socket_client.h"

namespace orv {

namespace {

using Strings = std::vector<std::string>;

// What a web client's GetLoginState or GetClientVKey handed back.
struct StateAnswer {
  int result = -1;
  unsigned int value = 0xFFFFFFFF;
  std::string data;
  std::string text;
};

StateAnswer GetLoginState(IOrvWebStateClient* client, const char* name) {
  char data[1024], text[80];
  std::memset(data, 'x', sizeof data);
  std::memset(text, 'x', sizeof text);
  unsigned int size = sizeof text;
  StateAnswer out;
  out.result = client->GetLoginState(name, &out.value, data, text, &size);
  if (out.result == 1) {
    out.data.assign(data, strnlen(data, sizeof data));
    out.text.assign(text, strnlen(text, sizeof text));
  }
  return out;
}

StateAnswer GetClientVKey(IOrvWebStateClient* client, const char* name, unsigned int timeout) {
  char data[1024], text[80];
  unsigned int size = sizeof text;
  StateAnswer out;
  out.result = client->GetClientVKey(name, &out.value, data, text, &size, timeout);
  if (out.result == 1) out.text.assign(text, strnlen(text, sizeof text));
  return out;
}

// A web client's account list: result, then "id/pt" per entry.
struct AccountList {
  int result = -1;
  Strings entries;
};

AccountList GetAccountList(IOrvWebStateClient* client) {
  std::vector<std::vector<char>> storage(200, std::vector<char>(260, 'x'));
  std::vector<char*> pt, id;
  for (int i = 0; i < 100; ++i) {
    pt.push_back(storage[i].data());
    id.push_back(storage[100 + i].data());
  }
  unsigned int count = 100, size = 260;
  AccountList out;
  out.result = client->GetAccountList(pt.data(), id.data(), &count, &size);
  for (unsigned int i = 0; out.result == 1 && i < count && i < 100; ++i)
    out.entries.push_back(std::string(id[i]) + "/" + pt[i]);
  return out;
}

// The service's port as a web client finds it; the manager is held open, so
// the segment outlives the service for the checks after it stopped.
class PortRegistry {
 public:
  bool Open() { return registry_.Init("GROUPQUICK200", 1000); }
  uint32_t Port() { return registry_.Find(); }

 private:
  CClientServerDataManager registry_;
};

class WebServiceTest : public ::testing::Test {
 protected:
  void Start(const std::vector<std::wstring>& arguments = {}) {
    service_.reset(new StateServiceProcess(arguments, StateServiceProcess::kOwnJournal));
    ASSERT_TRUE(service_->WaitReady());
    ASSERT_TRUE(dll_.Loaded());
    web_ = dll_.Web();
    ASSERT_NE(web_, nullptr);
  }
  void TearDown() override {
    web_.reset();
    if (service_) {
      EXPECT_TRUE(service_->Stop());
    }
  }
  // The journal's lines of one command, the request fields only, once at
  // least `at_least` are there.
  Strings Fields(uint32_t command, size_t at_least = 1) {
    std::vector<std::string> lines = service_->Journal();
    const DWORD start = GetTickCount();
    while (JournalLinesOf(lines, command).size() < at_least && GetTickCount() - start < 3000) {
      Sleep(10);
      lines = service_->Journal();
    }
    Strings out;
    for (const std::string& line : JournalLinesOf(lines, command)) out.push_back(JournalFields(line));
    return out;
  }

  ClientDll dll_;
  std::unique_ptr<StateServiceProcess> service_;
  ClientDll::WebClient web_{nullptr, nullptr};
};

TEST_F(WebServiceTest, EveryOperationOverDatagramsWithTheFieldsOnTheWire) {
  Start();
  EXPECT_EQ(web_->IsServerAlive(), 1);
  // UTF-8 in, UTF-16 on the wire, UTF-8 again in the journal.
  const char* name = "\xe5\xbc\xa0\xe4\xb8\x89";
  const std::string quoted = std::string("\"") + name + "\"";
  ASSERT_EQ(web_->SetLoginState(name, name, 7, 8, 9, "hello"), 1);
  EXPECT_EQ(Fields(kCmdWebSetLoginState),
            (Strings{"Value1=7 Value2=8 Value3=9 Name1=" + quoted + " Name2=" + quoted +
                     " Text=\"hello\" answer=yes via=udp"}));
  // The source id is the client's UDP port, the module 0.
  const std::string line = JournalLinesOf(service_->Journal(), kCmdWebSetLoginState)[0];
  unsigned int sequence = 0, port = 0;
  ASSERT_EQ(std::sscanf(line.c_str(), "cmd=0x20002001 seq=%u id=%u ", &sequence, &port), 2) << line;
  EXPECT_GT(port, 0u);
  EXPECT_LE(port, 0xFFFFu);
  EXPECT_NE(line.find(" module=0x0 size=376 "), std::string::npos) << line;

  StateAnswer got = GetLoginState(web_.get(), name);
  EXPECT_EQ(got.result, 1);
  EXPECT_EQ(got.value, 7u);
  EXPECT_EQ(got.text, "hello");
  EXPECT_EQ(got.data, "value1=7 value2=8 value3=9");
  EXPECT_EQ(Fields(kCmdWebGetLoginState),
            (Strings{"Name2=" + quoted + " Name1=" + quoted + " answer=yes via=udp"}));

  // The key: the same for the same account, another for another.
  const StateAnswer key = GetClientVKey(web_.get(), name, 2000);
  EXPECT_EQ(key.result, 1);
  EXPECT_EQ(key.value, 1u);
  EXPECT_EQ(key.text.size(), 32u);
  EXPECT_EQ(GetClientVKey(web_.get(), name, 2000).text, key.text);
  const StateAnswer other = GetClientVKey(web_.get(), "other", 2000);
  EXPECT_EQ(other.result, 1);
  EXPECT_EQ(other.value, 0u);
  EXPECT_NE(other.text, key.text);
  EXPECT_EQ(Fields(kCmdWebGetClientVKey, 3)[0],
            "Name2=" + quoted + " Name1=" + quoted + " answer=yes via=udp");

  ASSERT_EQ(web_->DelLoginState(name, name, 42), 1);
  EXPECT_EQ(Fields(kCmdWebDelLoginState),
            (Strings{"Value=42 Name2=" + quoted + " Name1=" + quoted + " answer=yes via=udp"}));
  // Gone: empty texts, value 0.
  got = GetLoginState(web_.get(), name);
  EXPECT_EQ(got.result, 1);
  EXPECT_EQ(got.value, 0u);
  EXPECT_EQ(got.text, "");
  EXPECT_EQ(got.data, "");
}

TEST_F(WebServiceTest, AccountListsOfNoneThreeAndAHundredAccounts) {
  Start();
  AccountList list = GetAccountList(web_.get());
  EXPECT_EQ(list.result, 1);
  EXPECT_EQ(list.entries, Strings{});
  EXPECT_EQ(Fields(kCmdWebGetAccountIdEntries), (Strings{"Value=0 answer=yes via=udp"}));
  EXPECT_EQ(Fields(kCmdWebGetAccountPtEntries), (Strings{"Count=0 Entries=[] answer=yes via=udp"}));

  const char* const names[][2] = {{"id0", "pt0"}, {"id1", "\xe6\x9d\x8e"}, {"id2", "pt2"}};
  for (const auto& name : names) ASSERT_EQ(web_->SetLoginState(name[0], name[1], 1, 2, 3, ""), 1);
  list = GetAccountList(web_.get());
  EXPECT_EQ(list.result, 1);
  EXPECT_EQ(list.entries, (Strings{"id0/pt0", "id1/\xe6\x9d\x8e", "id2/pt2"}));
  // The Pt request carries the ids received, in their order.
  EXPECT_EQ(Fields(kCmdWebGetAccountPtEntries, 2)[1],
            "Count=3 Entries=[\"id0\",\"id1\",\"id2\"] answer=yes via=udp");

  for (int i = 3; i < 100; ++i) {
    const std::string id = "id" + std::to_string(i), pt = "pt" + std::to_string(i);
    ASSERT_EQ(web_->SetLoginState(id.c_str(), pt.c_str(), 1, 2, 3, ""), 1) << i;
  }
  list = GetAccountList(web_.get());
  EXPECT_EQ(list.result, 1);
  ASSERT_EQ(list.entries.size(), 100u);
  EXPECT_EQ(list.entries[3], "id3/pt3");
  EXPECT_EQ(list.entries[99], "id99/pt99");
}

// The window-message side and the datagram side serve one model, and their
// threads take turns at it: clients of both kinds at once, each on a thread
// of its own, lose no account.
TEST_F(WebServiceTest, BothSidesServeOneModelAtOnce) {
  Start();
  ASSERT_TRUE(dll_.Loaded());
  auto set_many = [&](bool web, int* done) {
    auto web_client = web ? dll_.Web() : decltype(dll_.Web())(nullptr, nullptr);
    auto state_client = web ? decltype(dll_.State())(nullptr, nullptr) : dll_.State();
    for (int i = 0; i < 40; ++i) {
      const std::string name = (web ? "web" : "wnd") + std::to_string(i);
      const int result =
          web ? web_client->SetLoginState(name.c_str(), name.c_str(), i, 0, 0, "w")
              : state_client->SetLoginState2(name.c_str(), name.c_str(), i, 0, 0, "s");
      *done += result == 1 ? 1 : 0;
    }
  };
  int web_done = 0, wnd_done = 0;
  std::thread web_thread(set_many, true, &web_done);
  std::thread wnd_thread(set_many, false, &wnd_done);
  web_thread.join();
  wnd_thread.join();
  EXPECT_EQ(web_done, 40);
  EXPECT_EQ(wnd_done, 40);

  // A state set on one side is read on the other.
  const StateAnswer got = GetLoginState(web_.get(), "wnd7");
  EXPECT_EQ(got.result, 1);
  EXPECT_EQ(got.value, 7u);
  EXPECT_EQ(got.text, "s");
  EXPECT_EQ(GetAccountList(web_.get()).entries.size(), 80u);
  // The window side's lines keep their form; only datagram lines name it.
  const Strings wnd_lines = Fields(kCmdSetLoginState2, 40);
  ASSERT_EQ(wnd_lines.size(), 40u);
  EXPECT_EQ(wnd_lines[0], "Value1=0 Value2=0 Value3=0 Name1=\"wnd0\" Name2=\"wnd0\" Text=\"s\" answer=yes");
  EXPECT_EQ(Fields(kCmdWebSetLoginState, 40).size(), 40u);
}

// Each test option once over datagrams.
TEST_F(WebServiceTest, TestOptionsApplyToDatagramsToo) {
  struct Case {
    std::vector<std::wstring> options;
    int get_result;
    const char* get_answer_word;
  } cases[] = {
      {{L"--no-answer", L"0x20002009"}, 0, "answer=withheld via=udp"},
      {{L"--delay", L"60"}, 1, "answer=yes via=udp"},
      {{L"--wrong-sequence-first"}, 1, "answer=yes via=udp"},
      {{L"--answer-twice"}, 1, "answer=yes via=udp"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.options[0].begin(), c.options[0].end()));
    Start(c.options);
    ASSERT_EQ(web_->SetLoginState("ann", "ann", 5, 6, 7, "text"), 1);
    const DWORD start = GetTickCount();
    const StateAnswer got = GetLoginState(web_.get(), "ann");
    const DWORD took = GetTickCount() - start;
    EXPECT_EQ(got.result, c.get_result);
    if (c.get_result == 1) {
      EXPECT_EQ(got.text, "text");
    }
    if (c.options[0] == L"--delay") {
      EXPECT_GE(took, 50u);
    }
    // A second request after it: a late or doubled answer of the first does
    // not stand in for its own.
    ASSERT_EQ(web_->SetLoginState("ann", "ann", 5, 6, 7, "again"), 1);
    if (c.get_result == 1) {
      EXPECT_EQ(GetLoginState(web_.get(), "ann").text, "again");
    }
    const Strings lines = Fields(kCmdWebGetLoginState);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], std::string("Name2=\"ann\" Name1=\"ann\" ") + c.get_answer_word);
    web_.reset();
    EXPECT_TRUE(service_->Stop());
    service_.reset();
  }
}

// Any local process can reach the service's port: datagrams that are no
// frame, and frames whose event is no user message of the right size or
// whose data length exceeds its data area, are dropped without a journal
// line, and serving goes on.
TEST_F(WebServiceTest, ForeignDatagramsAndBadEventsAreDroppedAndServingGoesOn) {
  Start();
  WinsockForTests winsock;
  PortRegistry registry;
  ASSERT_TRUE(registry.Open());
  const uint32_t port = registry.Port();
  ASSERT_NE(port, 0u);

  SOCKET raw = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  ASSERT_NE(raw, INVALID_SOCKET);
  sockaddr_in to = {};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(static_cast<u_short>(port));
  const std::vector<std::vector<char>> datagrams = {
      {}, std::vector<char>(3, 1), std::vector<char>(1232, 'z'), std::vector<char>(1232, '\xff')};
  for (const auto& bytes : datagrams) {
    sendto(raw, bytes.data(), static_cast<int>(bytes.size()), 0,
           reinterpret_cast<const sockaddr*>(&to), sizeof to);
  }
  closesocket(raw);

  // Well-formed frames around bad events.
  CIPCChannelSenderT<CSocketClient> sender;
  ASSERT_TRUE(sender.Init());
  std::vector<uint8_t> event(DataTransmitionEvent::kSize, 0);
  StoreU32(event.data(), DataTransmitionEvent::kRecordId);
  StoreU32(event.data() + 4, 0xFFFFFFFFu);
  StoreU32(event.data() + DataTransmitionEvent::kDataLengthOffset, 20000);
  std::memset(event.data() + DataTransmitionEvent::kDataOffset, 'a',
              DataTransmitionEvent::kDataCapacity);
  EXPECT_TRUE(sender.SendDataByPortSync(event.data(), DataTransmitionEvent::kSize, port));
  StoreU32(event.data() + DataTransmitionEvent::kDataLengthOffset, 100);
  EXPECT_TRUE(sender.SendDataByPortSync(event.data(), DataTransmitionEvent::kSize - 1, port));
  StoreU32(event.data(), 1);
  EXPECT_TRUE(sender.SendDataByPortSync(event.data(), DataTransmitionEvent::kSize, port));

  // The service may still be working through the junk when the first set
  // arrives, and a set waits only 200 ms; what counts is that it serves again.
  int sets = 0;
  bool served = false;
  while (!served && sets < 20) {
    ++sets;
    served = web_->SetLoginState("ann", "ann", 1, 2, 3, "after") == 1;
  }
  ASSERT_TRUE(served);
  EXPECT_EQ(GetLoginState(web_.get(), "ann").text, "after");
  // Only the well-formed requests left journal lines: the sets, then the get.
  const std::vector<std::string> journal = service_->Journal();
  ASSERT_GE(journal.size(), 2u);
  for (size_t i = 0; i + 1 < journal.size(); ++i) {
    EXPECT_EQ(journal[i].rfind("cmd=0x20002001 ", 0), 0u) << journal[i];
  }
  EXPECT_EQ(journal.back().rfind("cmd=0x20002009 ", 0), 0u) << journal.back();
  EXPECT_LE(journal.size(), static_cast<size_t>(sets) + 1);
}

// Runs of the service with the registry held open by this test.
class WebServicePortTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(registry_.Open()); }
  PortRegistry registry_;
};

TEST_F(WebServicePortTest, PortIsRecordedWhileTheServiceRunsAndWithdrawnAfter) {
  EXPECT_EQ(registry_.Port(), 0u);
  StateServiceProcess service;
  ASSERT_TRUE(service.WaitReady());
  ASSERT_NE(service.UdpPort(), 0u);
  EXPECT_EQ(registry_.Port(), service.UdpPort());
  ASSERT_TRUE(service.RequestStop());
  DWORD code = 1;
  ASSERT_TRUE(service.WaitExit(10000, &code));
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(registry_.Port(), 0u);
}

// A port recorded by someone else after the service's own stays recorded
// when the service stops: only its own port is withdrawn.
TEST_F(WebServicePortTest, StopLeavesAnotherServicesPortRecorded) {
  StateServiceProcess first;
  ASSERT_TRUE(first.WaitReady());
  StateServiceProcess second({L"--no-mutex"});
  ASSERT_TRUE(second.WaitReady());
  ASSERT_NE(second.UdpPort(), first.UdpPort());
  EXPECT_EQ(registry_.Port(), second.UdpPort());
  DWORD code = 1;
  ASSERT_TRUE(first.RequestStop());
  ASSERT_TRUE(first.WaitExit(10000, &code));
  EXPECT_EQ(registry_.Port(), second.UdpPort());
  ASSERT_TRUE(second.RequestStop());
  ASSERT_TRUE(second.WaitExit(10000, &code));
  EXPECT_EQ(registry_.Port(), 0u);
}

TEST(WebServiceLateStartTest, WebClientMadeBeforeTheServiceWorksOnceItRuns) {
  ClientDll dll;
  ASSERT_TRUE(dll.Loaded());
  auto web = dll.Web();
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->IsServerAlive(), 0);
  // No port recorded yet: nothing is sent.
  EXPECT_EQ(web->SetLoginState("ann", "ann", 1, 2, 3, "early"), 0);
  {
    StateServiceProcess service;
    ASSERT_TRUE(service.WaitReady());
    EXPECT_EQ(web->IsServerAlive(), 1);
    ASSERT_EQ(web->SetLoginState("ann", "ann", 1, 2, 3, "late"), 1);
    EXPECT_EQ(GetLoginState(web.get(), "ann").text, "late");
    EXPECT_TRUE(service.Stop());
  }
  // A service that starts again, on a port of its own, is followed.
  StateServiceProcess again;
  ASSERT_TRUE(again.WaitReady());
  ASSERT_EQ(web->SetLoginState("bob", "bob", 1, 2, 3, "again"), 1);
  EXPECT_EQ(GetLoginState(web.get(), "bob").text, "again");
  EXPECT_TRUE(again.Stop());
}

}  // namespace

}  // namespace orv
