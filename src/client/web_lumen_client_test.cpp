// The web state client: the rules that need no service, and every operation
// end to end against the service's datagram side in the group
// "GROUPQUICK200": played by a helper process with a model of its own
// (tests/helpers/web_service_helper.cpp), and by the reference service where
// a command goes unanswered.
#include "client/web_lumen_client.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/scoped_handle.h"
#include "client/orv_web_state_client_impl.h"
#include "client/service_mutex.h"
#include "csnet/client_proc_node_proxy_impl.h"
#include "message/command_table.h"
#include "message/message_req.h"
#include "support/answer_forger_helper_process.h"
#include "support/flood_measure.h"
#include "support/foreign_thread_call.h"
#include "support/state_service_process.h"
#include "support/trace_line_matcher.h"
#include "support/wait_until_settled.h"
#include "support/web_service_helper_process.h"
#include "support/window_probe.h"

namespace orv {

namespace {

const char kGroup[] = "GROUPQUICK200";

class TestWebClient : public CWebLumenClient {
 public:
  uint32_t ListenPort() const { return Proxy()->ListenPort(); }
  uint32_t ServicePort() const { return Proxy()->ServicePort(); }
  // Counts the messages that took the way through the service thread.
  void OnReceiveMessage(const uint8_t* data, uint32_t length) override {
    ++via_service_thread;
    CWebLumenClient::OnReceiveMessage(data, length);
  }
  std::atomic<int> via_service_thread{0};
};

class WebLumenClientTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(client_.StartUp(), 1); }
  void TearDown() override { client_.ShutDown(); }

  TestWebClient client_;
  char text_[80] = {};
  char data_[1024] = {};
};

// The account lists' caller buffers.
struct EntryBuffers {
  explicit EntryBuffers(size_t count) : ids(count, std::string(260, 'x')), pts(ids) {
    for (size_t i = 0; i < count; ++i) {
      id_pointers.push_back(&ids[i][0]);
      pt_pointers.push_back(&pts[i][0]);
    }
  }
  std::string Id(size_t i) const { return ids[i].c_str(); }
  std::string Pt(size_t i) const { return pts[i].c_str(); }
  std::vector<std::string> ids, pts;
  std::vector<char*> id_pointers, pt_pointers;
};

std::string IdOf(uint32_t i) { return "id" + std::to_string(i) + "\xc3\xa9"; }

// Journal lines of one command ("20002001").
std::vector<std::string> LinesOf(const ServiceJournal& journal, const std::string& command) {
  std::vector<std::string> out;
  for (const std::string& line : journal.Lines()) {
    if (line.rfind("cmd=" + command + " ", 0) == 0) out.push_back(line);
  }
  return out;
}

// A journal line without its sequence number, which every request draws anew.
std::string WithoutSequence(const std::string& line) {
  const size_t from = line.find(" seq=");
  const size_t to = line.find(' ', from + 1);
  if (from == std::string::npos || to == std::string::npos) return line;
  return line.substr(0, from) + line.substr(to);
}

TEST(WebLumenClientLifetime, StartUpMakesTheHiddenWindowAndShutDownToleratesASecondCall) {
  TestWebClient client;
  ASSERT_EQ(client.StartUp(), 1);
  const HWND window = client.Window();
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(ClassOf(window), L"Message");
  EXPECT_TRUE(IsMessageOnly(window));
  EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());
  EXPECT_NE(client.ListenPort(), 0u);

  EXPECT_EQ(client.ShutDown(), 1);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(client.ListenPort(), 0u);
  EXPECT_EQ(client.ShutDown(), 1);
}

TEST_F(WebLumenClientTest, IsServerAliveFollowsTheServiceMutex) {
  {
    TraceCapture cap;
    EXPECT_EQ(client_.IsServerAlive(), 0);
    EXPECT_TRUE(
        HasLine(cap, "Warning", "CWebLumenClient::IsServerAlive", "[LU-LWC-ISA] didn't work\n"));
  }
  ScopedHandle mutex(CreateMutexW(nullptr, FALSE, kServiceMutexName));
  ASSERT_TRUE(mutex.Valid());
  EXPECT_EQ(client_.IsServerAlive(), 1);
  mutex.Reset();
  EXPECT_EQ(client_.IsServerAlive(), 0);
}

TEST_F(WebLumenClientTest, SizeQueriesAnswerWithoutTheService) {
  ServiceJournal journal;
  WebServiceHelperProcess service;
  ASSERT_TRUE(service.Start(kGroup, {journal.Option()}));
  TraceCapture cap(kTraceWarning);
  unsigned int count = 1, size = 1, value = 7;
  char* entries[1] = {text_};
  EXPECT_EQ(client_.GetAccountEntries(nullptr, entries, &count, &size), 1);
  EXPECT_EQ(count, 100u);
  EXPECT_EQ(size, 260u);

  size = 1;
  EXPECT_EQ(client_.GetLoginState("a", &value, data_, nullptr, &size), 1);
  EXPECT_EQ(size, 80u);
  EXPECT_EQ(value, 0u);
  size = 1;
  value = 7;
  EXPECT_EQ(client_.GetClientVKey(nullptr, &value, nullptr, nullptr, &size, 0), 1);
  EXPECT_EQ(size, 80u);
  EXPECT_EQ(value, 0u);
  EXPECT_TRUE(OwnMessages(cap).empty());
  EXPECT_TRUE(journal.Lines().empty());
}

TEST_F(WebLumenClientTest, ArgumentChecksRefuseWithTheirLines) {
  struct Case {
    const char* name;
    std::function<int()> call;
    const char* level;
    std::string line;
  };
  unsigned int value = 7, size = 79;
  const std::string long_name(65, 'n');
  const std::string long_text(80, 't');
  const Case cases[] = {
      {"GetLoginState", [&] { return client_.GetLoginState("a", &value, data_, text_, &size); },
       "Error", "[!LU-LWC-GLS3!] Invalid Data\n"},
      {"GetClientVKey", [&] { return client_.GetClientVKey("a", &value, data_, text_, &size, 10); },
       "Error", "[!LU-LWC-GLS2!] Invalid Data\n"},
      {"SetLoginState", [&] { return client_.SetLoginState(nullptr, nullptr, 1, 2, 3, "t"); },
       "Warning", "[!LU-LWC-SLS!] Invalid Data,00000000,00000000\n"},
      {"SetLoginState", [&] { return client_.SetLoginState("a", "b", 1, 2, 3, nullptr); },
       "Warning", "[!LU-LWC-SLS!] Invalid Data,00000000\n"},
      {"DelLoginState", [&] { return client_.DelLoginState(nullptr, nullptr, 1); }, "Warning",
       "[!LU-LWC-DLS!] Invalid Data,00000000,00000000\n"},
      {"GetAccountEntries",
       [&] { return client_.GetAccountEntries(nullptr, nullptr, nullptr, nullptr); }, "Warning",
       "[!LU-LWC-GAE!] Invalid Data,00000000,00000000\n"},
      {"GetLoginState",
       [&] { return client_.GetLoginState("a", nullptr, nullptr, nullptr, nullptr); }, "Warning",
       "[!LU-LWC-GLS!] Invalid Data,00000000,00000000\n"},
      {"GetLoginState",
       [&] {
         size = 80;
         return client_.GetLoginState(nullptr, &value, data_, text_, &size);
       },
       "Warning", "[!LU-LWC-GLS!] Invalid Data,00000000\n"},
      {"GetClientVKey",
       [&] {
         size = 80;
         return client_.GetClientVKey(nullptr, &value, data_, text_, &size, 10);
       },
       "Warning", "[!LU-LWC-GCVK!] Invalid Data,00000000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TraceCapture cap;
    size = 79;
    EXPECT_EQ(c.call(), 0);
    EXPECT_TRUE(HasLine(cap, c.level, std::string("CWebLumenClient::") + c.name, c.line));
    EXPECT_EQ(OwnMessages(cap).size(), 1u);
  }
  // Texts that do not fit their fields are refused, not cut: a cut name
  // would name another account. The line names the refused argument.
  TraceCapture cap;
  EXPECT_EQ(client_.SetLoginState(long_name.c_str(), "b", 1, 2, 3, "t"), 0);
  EXPECT_EQ(client_.SetLoginState("a", "b", 1, 2, 3, long_text.c_str()), 0);
  EXPECT_EQ(client_.DelLoginState("a", long_name.c_str(), 1), 0);
  size = 80;
  EXPECT_EQ(client_.GetLoginState(long_name.c_str(), &value, data_, text_, &size), 0);
  EXPECT_EQ(client_.GetClientVKey(long_name.c_str(), &value, data_, text_, &size, 10), 0);
  EXPECT_EQ(OwnMessages(cap).size(), 5u);
}

// A wait reads the calling thread's queue, and the answers go to the
// creating thread's: elsewhere an awaited operation fails before it sends.
TEST_F(WebLumenClientTest, AwaitedOperationsOnAnotherThreadFailAtOnceWithTheirWrongThreadLine) {
  ServiceJournal journal;
  WebServiceHelperProcess service;
  ASSERT_TRUE(service.Start(kGroup, {journal.Option()}));
  struct Case {
    const char* name;
    std::function<int()> call;
    const char* tag;
  };
  unsigned int value = 7, size = 80, count = 100;
  EntryBuffers buffers(1);
  const Case cases[] = {
      {"SetLoginState", [&] { return client_.SetLoginState("a", "b", 1, 2, 3, "t"); },
       "[!LU-LWC-SLS!]"},
      {"DelLoginState", [&] { return client_.DelLoginState("a", "b", 1); }, "[!LU-LWC-DLS!]"},
      {"GetAccountEntries",
       [&] {
         return client_.GetAccountEntries(buffers.pt_pointers.data(), buffers.id_pointers.data(),
                                          &count, &size);
       },
       "[!LU-LWC-GAE!]"},
      {"GetLoginState", [&] { return client_.GetLoginState("who", &value, data_, text_, &size); },
       "[!LU-LWC-GLS!]"},
      {"GetClientVKey",
       [&] { return client_.GetClientVKey("who", &value, data_, text_, &size, 30000); },
       "[!LU-LWC-GCVK!]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefusedOnAnotherThread(c.call, std::string("CWebLumenClient::") + c.name, c.tag);
  }
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(count, 100u);
  // Nothing reached the service; on its own thread the client still works.
  EXPECT_TRUE(journal.Lines().empty());
  EXPECT_EQ(client_.SetLoginState("a", "b", 1, 2, 3, "t"), 1);
}

TEST_F(WebLumenClientTest, WithoutAServicePortEveryRequestFailsWithItsSendLine) {
  struct Case {
    const char* name;
    std::function<int()> call;
    std::string line;
  };
  unsigned int value = 7, size = 80, count = 100;
  char* entries[1] = {text_};
  const Case cases[] = {
      {"SetLoginState", [&] { return client_.SetLoginState("a", "b", 1, 2, 3, "t"); },
       "[!LU-LWC-SLS!] SendMessage Failed.\n"},
      {"DelLoginState", [&] { return client_.DelLoginState("a", "b", 1); },
       "[!LU-LWC-DLS!] SendMessage Failed.\n"},
      {"GetAccountEntries",
       [&] { return client_.GetAccountEntries(entries, entries, &count, &size); },
       "[!LU-LWC-GAE!] SendMessage Failed.\n"},
      {"GetLoginState", [&] { return client_.GetLoginState("who", &value, data_, text_, &size); },
       "[!LU-LWC-GLS!] SendMessage Failed,who,who\n"},
      {"GetClientVKey",
       [&] { return client_.GetClientVKey("who", &value, nullptr, text_, &size, 0); },
       "[!LU-LWC-GCVK!] SendMessage Failed,who,who\n"},
  };
  const std::string no_port =
      "[!PP-CSPNPI-SMT!] GetData Failed," + std::to_string(client_.ListenPort()) + ",0\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceCapture cap;
    EXPECT_EQ(c.call(), 0);
    EXPECT_TRUE(HasLine(cap, "Warning", std::string("CWebLumenClient::") + c.name, c.line));
    EXPECT_EQ(OwnMessages(cap), (std::vector<std::string>{no_port, c.line}));
  }
  EXPECT_EQ(count, 100u);
  EXPECT_EQ(size, 80u);
  EXPECT_EQ(value, 0u);
}

TEST_F(WebLumenClientTest, SetGameInfoAndNotifyTicketExpiredAlwaysAnswer0) {
  ServiceJournal journal;
  WebServiceHelperProcess service;
  ASSERT_TRUE(service.Start(kGroup, {journal.Option()}));
  int a = 0, b = 0;
  struct Case {
    void* first;
    void* second;
    const char* game_line;
    const char* ticket_line;
  };
  const Case cases[] = {
      {&a, &b, "[!LU-LWC-SGI!] NotImpl\n", "[!LU-LWC-NTE!] NotImpl\n"},
      {nullptr, nullptr, "[!LU-LWC-SGI!] Invalid Data,00000000,00000000\n",
       "[!LU-LWC-NTE!] Invalid Data,00000000,00000000\n"},
      {reinterpret_cast<void*>(0x1234), nullptr, "[!LU-LWC-SGI!] Invalid Data,00001234,00000000\n",
       "[!LU-LWC-NTE!] Invalid Data,00001234,00000000\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game_line);
    TraceCapture cap;
    EXPECT_EQ(client_.SetGameInfo(0xffffffffu, 7, c.first, c.second), 0);
    EXPECT_EQ(client_.NotifyTicketExpired(c.first, c.second), 0);
    EXPECT_TRUE(HasLine(cap, "Warning", "CWebLumenClient::SetGameInfo", c.game_line));
    EXPECT_TRUE(HasLine(cap, "Warning", "CWebLumenClient::NotifyTicketExpired", c.ticket_line));
  }
  // Nothing reached the service.
  EXPECT_TRUE(journal.Lines().empty());
}

// --- against the service ---

TEST_F(WebLumenClientTest, SetGetAndDeleteALoginStateWithTheFieldsOnTheWire) {
  ServiceJournal journal;
  WebServiceHelperProcess service;
  ASSERT_TRUE(service.Start(kGroup, {journal.Option()}));
  const std::string src = " src=" + std::to_string(client_.ListenPort()) + " mod=0 ";
  const char name1[] = "Zo\xc3\xab";
  const char name2[] = "\xc3\xaf"
                       "d2";

  EXPECT_EQ(client_.SetLoginState(name1, name2, 1, 2, 0xfffffffeu, "state \xce\xb1"), 1);
  ASSERT_EQ(LinesOf(journal, "20002001").size(), 1u);
  EXPECT_EQ(WithoutSequence(LinesOf(journal, "20002001")[0]),
            "cmd=20002001" + src + "size=376 v1=1 v2=2 v3=4294967294 name1=" + name1 +
                " name2=" + name2 + " text=state \xce\xb1");

  unsigned int value = 7, size = 80;
  EXPECT_EQ(client_.GetLoginState(name1, &value, data_, text_, &size), 1);
  EXPECT_EQ(value, 1u);
  EXPECT_STREQ(text_, "state \xce\xb1");
  EXPECT_EQ(std::string(data_), std::string(name2) + ":2:4294967294");
  ASSERT_EQ(LinesOf(journal, "20002009").size(), 1u);
  EXPECT_EQ(WithoutSequence(LinesOf(journal, "20002009")[0]),
            "cmd=20002009" + src + "size=284 name2=" + name1 + " name1=" + name1);

  // Without `data` only the value and the text are filled.
  std::memset(text_, 'x', sizeof text_);
  value = 7;
  EXPECT_EQ(client_.GetLoginState(name1, &value, nullptr, text_, &size), 1);
  EXPECT_EQ(value, 1u);
  EXPECT_STREQ(text_, "state \xce\xb1");

  EXPECT_EQ(client_.DelLoginState(name1, name2, 9), 1);
  ASSERT_EQ(LinesOf(journal, "20002003").size(), 1u);
  EXPECT_EQ(WithoutSequence(LinesOf(journal, "20002003")[0]),
            "cmd=20002003" + src + "size=288 value=9 name2=" + name2 + " name1=" + name1);
  EXPECT_EQ(client_.GetLoginState(name1, &value, data_, text_, &size), 1);
  EXPECT_EQ(value, 0u);
  EXPECT_STREQ(text_, "");
  EXPECT_STREQ(data_, "");
}

TEST_F(WebLumenClientTest, GetClientVKeyWaitsAsLongAsTheCallerSays) {
  WebServiceHelperProcess service;
  ASSERT_TRUE(service.Start(kGroup));
  unsigned int value = 0, size = 80;
  EXPECT_EQ(client_.GetClientVKey("who", &value, data_, text_, &size, 1000), 1);
  EXPECT_EQ(value, 0x4b4559u);
  EXPECT_STREQ(text_, "key:who");
  EXPECT_STREQ(data_, "key data of who");
}

TEST_F(WebLumenClientTest, AccountListsOf0To100AccountsAndACountBeyondTheRecordRefused) {
  const uint32_t cases[] = {0, 3, 100};
  for (uint32_t accounts : cases) {
    SCOPED_TRACE(accounts);
    ServiceJournal journal;
    WebServiceHelperProcess service;
    ASSERT_TRUE(service.Start(kGroup, {journal.Option(), "accounts=" + std::to_string(accounts)}));
    const uint32_t n = accounts;
    EntryBuffers buffers(100);
    unsigned int count = 100, size = 300;
    EXPECT_EQ(client_.GetAccountEntries(buffers.pt_pointers.data(), buffers.id_pointers.data(),
                                        &count, &size),
              1);
    EXPECT_EQ(count, n);
    EXPECT_EQ(size, 260u);
    for (uint32_t i = 0; i < n; ++i) {
      ASSERT_EQ(buffers.Id(i), IdOf(i)) << i;
      ASSERT_EQ(buffers.Pt(i), "pt:" + IdOf(i)) << i;
    }
    if (n < 100) {
      EXPECT_EQ(buffers.ids[n], std::string(260, 'x'));
    }
    ASSERT_EQ(LinesOf(journal, "20002005").size(), 1u);
    EXPECT_NE(LinesOf(journal, "20002005")[0].find(" size=28 value=0"), std::string::npos);
    // The second request carries exactly the n ids, even for 0.
    ASSERT_EQ(LinesOf(journal, "20002007").size(), 1u);
    std::string pt_line = " size=13028 count=" + std::to_string(n) + " filled=" + std::to_string(n);
    if (n > 0) pt_line += " first=" + IdOf(0);
    EXPECT_NE(LinesOf(journal, "20002007")[0].find(pt_line), std::string::npos)
        << LinesOf(journal, "20002007")[0];
  }
}

// A count beyond the record's 100 entries is an answer that does not fit: it
// is refused, as the state client refuses it, before anything is written or
// the second request is made.
TEST_F(WebLumenClientTest, AnAccountCountBeyondTheRecordIsRefused) {
  ServiceJournal journal;
  WebServiceHelperProcess service;
  ASSERT_TRUE(service.Start(kGroup, {journal.Option(), "accounts=150"}));
  EntryBuffers buffers(100);
  unsigned int count = 100, size = 300;
  TraceCapture cap;
  EXPECT_EQ(client_.GetAccountEntries(buffers.pt_pointers.data(), buffers.id_pointers.data(),
                                      &count, &size),
            0);
  EXPECT_TRUE(cap.Has("[!LU-LWC-GAE!] Invalid answer,00000096\n"));
  EXPECT_EQ(count, 100u);
  EXPECT_EQ(buffers.ids[0], std::string(260, 'x'));
  EXPECT_TRUE(LinesOf(journal, "20002007").empty());
}

TEST_F(WebLumenClientTest, AccountListBuffersTooFewOrTooSmall) {
  ServiceJournal journal;
  WebServiceHelperProcess service;
  ASSERT_TRUE(service.Start(kGroup, {journal.Option(), "accounts=3"}));
  struct Case {
    unsigned int count, size;
  };
  const Case cases[] = {{100, 259}, {2, 260}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    EntryBuffers buffers(3);
    unsigned int count = c.count, size = c.size;
    TraceCapture cap;
    EXPECT_EQ(client_.GetAccountEntries(buffers.pt_pointers.data(), buffers.id_pointers.data(),
                                        &count, &size),
              0);
    EXPECT_TRUE(HasLine(cap, "Warning", "CWebLumenClient::GetAccountEntries",
                        "[!LU-LWC-GAE!] Buffer is too small.\n"));
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(buffers.ids[0], std::string(260, 'x'));
  }
  EXPECT_EQ(LinesOf(journal, "20002005").size(), 2u);
  EXPECT_TRUE(LinesOf(journal, "20002007").empty());
}

TEST_F(WebLumenClientTest, AccountListWithANullEntryBufferIsRefusedBeforeAnythingIsWritten) {
  ServiceJournal journal;
  WebServiceHelperProcess service;
  ASSERT_TRUE(service.Start(kGroup, {journal.Option(), "accounts=3"}));
  for (const bool pt_missing : {true, false}) {
    SCOPED_TRACE(pt_missing ? "pt entry" : "id entry");
    EntryBuffers buffers(3);
    (pt_missing ? buffers.pt_pointers : buffers.id_pointers)[2] = nullptr;
    unsigned int count = 100, size = 260;
    TraceCapture cap;
    EXPECT_EQ(client_.GetAccountEntries(buffers.pt_pointers.data(), buffers.id_pointers.data(),
                                        &count, &size),
              0);
    EXPECT_TRUE(pt_missing ? HasWithAnyAddress(cap, "[!LU-LWC-GAE!] Invalid Data,00000000,", "\n")
                           : HasWithAnyAddress(cap, "[!LU-LWC-GAE!] Invalid Data,", ",00000000\n"));
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(buffers.ids[0], std::string(260, 'x'));
  }
  EXPECT_TRUE(LinesOf(journal, "20002007").empty());
}

TEST_F(WebLumenClientTest, TheSecondListExchangeTimesOutWithTheIdsAlreadyCopied) {
  StateServiceProcess service({L"--no-answer", L"0x20002007"});
  ASSERT_TRUE(service.WaitReady());
  // Three accounts, so that the first list names three ids.
  for (uint32_t i = 0; i < 3; ++i) {
    ASSERT_EQ(client_.SetLoginState(IdOf(i).c_str(), "b", 1, 2, 3, "t"), 1);
  }
  EntryBuffers buffers(3);
  unsigned int count = 3, size = 260;
  TraceCapture cap;
  EXPECT_EQ(client_.GetAccountEntries(buffers.pt_pointers.data(), buffers.id_pointers.data(),
                                      &count, &size),
            0);
  EXPECT_TRUE(HasLine(cap, "Warning", "CWebLumenClient::GetAccountEntries",
                      "[!LU-LWC-GAE!] Wait2 timeout.\n"));
  EXPECT_EQ(count, 3u);
  EXPECT_EQ(buffers.Id(2), IdOf(2));
  EXPECT_EQ(buffers.pts[0], std::string(260, 'x'));
}

// Each awaited command against a service that never answers: its own line,
// after its time-out and not much later.
TEST_F(WebLumenClientTest, AnUnansweredCommandTimesOutAfterItsTimeOut) {
  StateServiceProcess service({L"--no-answer", L"0x20002001", L"--no-answer", L"0x20002003",
                               L"--no-answer", L"0x20002005", L"--no-answer", L"0x20002009",
                               L"--no-answer", L"0x20011"});
  ASSERT_TRUE(service.WaitReady());
  unsigned int value = 7, size = 80, count = 100;
  EntryBuffers buffers(100);
  struct Case {
    const char* name;
    DWORD timeout;
    std::function<int()> call;
    std::string line;
  };
  const Case cases[] = {
      {"SetLoginState", 200, [&] { return client_.SetLoginState("a", "b", 1, 2, 3, "t"); },
       "[!LU-LWC-SLS!] Wait timeout.\n"},
      {"DelLoginState", 200, [&] { return client_.DelLoginState("a", "b", 1); },
       "[!LU-LWC-DLS!] Wait timeout.\n"},
      {"GetAccountEntries", 500,
       [&] {
         return client_.GetAccountEntries(buffers.pt_pointers.data(), buffers.id_pointers.data(),
                                          &count, &size);
       },
       "[!LU-LWC-GAE!] Wait timeout.\n"},
      {"GetLoginState", 200,
       [&] { return client_.GetLoginState("who", &value, data_, text_, &size); },
       "[!LU-LWC-GLS!] Wait timeout,who,who\n"},
      {"GetClientVKey", 300,
       [&] { return client_.GetClientVKey("who", &value, data_, text_, &size, 300); },
       "[!LU-LWC-GCVK!] Wait timeout,who,who\n"},
      {"GetClientVKey", 0,
       [&] { return client_.GetClientVKey("who", &value, data_, text_, &size, 0); },
       "[!LU-LWC-GCVK!] Wait timeout,who,who\n"},
      {"GetClientVKey", 30000,
       [&] { return client_.GetClientVKey("who", &value, data_, text_, &size, 30000); },
       "[!LU-LWC-GCVK!] Wait timeout,who,who\n"},
  };
  // What a wait may take beyond its time-out: the send and the timer's tick,
  // on a loaded machine; less than the next longer time-out of the client.
  constexpr DWORD kLateMs = 250;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line + std::to_string(c.timeout));
    TraceCapture cap;
    const DWORD start = GetTickCount();
    EXPECT_EQ(c.call(), 0);
    const DWORD elapsed = GetTickCount() - start;
    EXPECT_GE(elapsed, c.timeout);
    EXPECT_LT(elapsed, c.timeout + kLateMs);
    EXPECT_TRUE(HasLine(cap, "Warning", std::string("CWebLumenClient::") + c.name, c.line));
  }
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(count, 100u);
}

TEST_F(WebLumenClientTest, AnswersWithAnotherSequenceNumberSatisfyNoWait) {
  {
    WebServiceHelperProcess service;
    ASSERT_TRUE(service.Start(kGroup, {"mode=wrong-seq"}));
    unsigned int value = 7, size = 80;
    TraceCapture cap;
    EXPECT_EQ(client_.GetLoginState("who", &value, data_, text_, &size), 0);
    EXPECT_TRUE(HasLine(cap, "Warning", "CWebLumenClient::GetLoginState",
                        "[!LU-LWC-GLS!] Wait timeout,who,who\n"));
  }
  // An earlier request's late answer arrives while the next one waits.
  ServiceJournal journal;
  WebServiceHelperProcess service;
  ASSERT_TRUE(service.Start(kGroup, {journal.Option(), "mode=previous"}));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    unsigned int value = 7, size = 80;
    TraceCapture cap;
    EXPECT_EQ(client_.SetLoginState("a", "b", 1, 2, 3, "t"), 0);
    EXPECT_TRUE(HasLine(cap, "Warning", "CWebLumenClient::SetLoginState",
                        "[!LU-LWC-SLS!] Wait timeout.\n"));
    EXPECT_EQ(client_.GetLoginState("a", &value, data_, text_, &size), 0);
    EXPECT_EQ(value, 0u);
  }
  EXPECT_EQ(journal.Lines().size(), 4u);
}

// Below Debug the waiting thread takes its answer from the listen port itself,
// a list of eleven datagrams too; with Debug or Trace lines on, answers take
// the way through the service thread, whose every step the log shows. The
// results are the same.
TEST_F(WebLumenClientTest, AnswersAreTakenOnTheWaitingThreadBelowDebug) {
  ServiceJournal journal;
  WebServiceHelperProcess service;
  ASSERT_TRUE(service.Start(kGroup, {journal.Option(), "accounts=100"}));
  const struct {
    int level;
    int via_service_thread;  // of the four answers
  } cases[] = {
      {kTraceError, 0}, {kTraceWarning, 0}, {kTraceInfo, 0}, {kTraceDebug, 4}, {kTraceTrace, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    TraceCapture cap(c.level);
    client_.via_service_thread = 0;
    ASSERT_EQ(client_.SetLoginState("direct", "b", 1, 2, 3, "text"), 1);
    unsigned int value = 0, size = 80;
    ASSERT_EQ(client_.GetLoginState("direct", &value, data_, text_, &size), 1);
    EXPECT_STREQ(text_, "text");
    EntryBuffers buffers(100);
    unsigned int count = 100;
    size = 260;
    ASSERT_EQ(client_.GetAccountEntries(buffers.pt_pointers.data(), buffers.id_pointers.data(),
                                        &count, &size),
              1);
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(buffers.Pt(99), "pt:" + IdOf(99));
    EXPECT_EQ(client_.via_service_thread.load(), c.via_service_thread);
  }
}

// Off the direct way's happy path, below Debug: an answer no wait claims (an
// earlier request's, arriving while the next one waits) goes through the
// service thread and is dropped there; a wait without an answer ends at its
// time-out; the node stopped on another thread during a wait leaves the wait
// to end at its time-out, and nothing is read twice or after the stop.
TEST_F(WebLumenClientTest, TheDirectWayLeavesOtherAnswersToTheServiceThread) {
  {
    WebServiceHelperProcess service;
    ASSERT_TRUE(service.Start(kGroup, {"mode=previous"}));
    TraceCapture cap(kTraceWarning);
    EXPECT_EQ(client_.SetLoginState("a", "b", 1, 2, 3, "t"), 0);
    client_.via_service_thread = 0;
    unsigned int value = 7, size = 80;
    EXPECT_EQ(client_.GetLoginState("a", &value, data_, text_, &size), 0);
    EXPECT_EQ(client_.via_service_thread.load(), 1);  // the SetLoginState answer, late
    EXPECT_TRUE(HasLine(cap, "Warning", "CWebLumenClient::GetLoginState",
                        "[!LU-LWC-GLS!] Wait timeout,a,a\n"));
  }
  StateServiceProcess service({L"--no-answer", L"0x20002009", L"--no-answer", L"0x20011"});
  ASSERT_TRUE(service.WaitReady());
  TraceCapture cap(kTraceWarning);
  unsigned int value = 7, size = 80;
  DWORD start = GetTickCount();
  EXPECT_EQ(client_.GetLoginState("who", &value, data_, text_, &size), 0);
  DWORD elapsed = GetTickCount() - start;
  EXPECT_GE(elapsed, 200u);
  EXPECT_LT(elapsed, 450u);

  std::thread stopper([&] {
    Sleep(50);
    client_.Stop();
  });
  start = GetTickCount();
  EXPECT_EQ(client_.GetClientVKey("who", &value, data_, text_, &size, 600), 0);
  elapsed = GetTickCount() - start;
  stopper.join();
  EXPECT_GE(elapsed, 600u);
  EXPECT_LT(elapsed, 850u);
  EXPECT_TRUE(HasLine(cap, "Warning", "CWebLumenClient::GetClientVKey",
                      "[!LU-LWC-GCVK!] Wait timeout,who,who\n"));
  // Stopped: the next call is not even sent.
  EXPECT_EQ(client_.GetLoginState("who", &value, data_, text_, &size), 0);
}

// This thread runs no message loop of its own: only the waits read its queue.
// Answers that no wait will claim must not pile up there.
TEST_F(WebLumenClientTest, AHundredThousandUnclaimedAnswersLeaveMemoryAndCallTimesFlat) {
  WebServiceHelperProcess service;
  ASSERT_TRUE(service.Start(kGroup));
  ExpectMemoryAndCallTimesFlatAcross(
      [&] {
        // GetLoginState answers (1136 bytes each) under numbers nobody
        // awaits, from another process, as datagrams to the listen port.
        AnswerForgerHelperProcess forger;
        ASSERT_TRUE(forger.Start("web", client_.ListenPort(), kCmdWebGetLoginState, 0x40000000u,
                                 100000, 1));
        EXPECT_EQ(forger.Finish(), 100000);
        // The last datagrams are still being read: until the service thread
        // has handed over none for 200 ms.
        WaitUntilSettled([&] { return client_.via_service_thread.load(); }, 200, 10000);
      },
      // A call whose wait the caller sets, with room for a loaded machine
      // (SetLoginState's own 200 ms ran out there now and then, the service
      // helper's answer being late, not lost); the median bounds its time.
      [&] {
        unsigned int value = 0, size = 80;
        return client_.GetClientVKey("who", &value, data_, text_, &size, 5000);
      });
}

// A local process sends answers under small numbers, where a counter that
// starts at 1 would be, to the listen port while the client asks every 5 ms:
// every result is what the service holds.
TEST_F(WebLumenClientTest, ForgedAnswersUnderSmallNumbersAreNeverTakenForTheServices) {
  WebServiceHelperProcess service;
  ASSERT_TRUE(service.Start(kGroup));
  ASSERT_EQ(client_.SetLoginState("ann", "b", 7, 8, 9, "true text"), 1);
  // Over the numbers from 1 to 1000 again and again (one forger: datagrams
  // come fast enough to crowd out the true answers already).
  AnswerForgerHelperProcess forger;
  ASSERT_TRUE(forger.Start("web", client_.ListenPort(), kCmdWebGetLoginState, 1, 1000, 0));
  const PollCounts counts = PollEvery5Ms(2000, [&](bool* right) {
    unsigned int value = 0, size = 80;
    const int result = client_.GetLoginState("ann", &value, data_, text_, &size);
    *right = value == 7 && std::string(text_) == "true text";
    return result;
  });
  EXPECT_GT(forger.Finish(), 1000);  // a round at least
  EXPECT_EQ(counts.wrong, 0) << counts.calls;
  // The flood shares the listen port with the true answers, and a datagram
  // the port cannot take in time is lost: many calls time out, having taken
  // no forged answer either.
  EXPECT_GE(counts.calls, 10) << counts.failed << " of " << counts.calls << " failed";
}

TEST(WebLumenClientService, AClientThatStartsFirstReachesTheServiceAndFollowsItsRestart) {
  TestWebClient client;
  ASSERT_EQ(client.StartUp(), 1);
  char text[80] = {};
  unsigned int value = 0, size = 80;
  EXPECT_EQ(client.GetLoginState("who", &value, nullptr, text, &size), 0);
  uint32_t first_port = 0;
  {
    WebServiceHelperProcess service;
    ASSERT_TRUE(service.Start(kGroup));
    EXPECT_EQ(client.SetLoginState("who", "b", 5, 0, 0, "one"), 1);
    first_port = client.ServicePort();
    EXPECT_NE(first_port, 0u);
  }
  WebServiceHelperProcess restarted;
  ASSERT_TRUE(restarted.Start(kGroup, {"avoid=" + std::to_string(first_port)}));
  EXPECT_EQ(client.SetLoginState("who", "b", 6, 0, 0, "two"), 1);
  EXPECT_EQ(client.GetLoginState("who", &value, nullptr, text, &size), 1);
  EXPECT_NE(client.ServicePort(), first_port);
  EXPECT_EQ(value, 6u);
  EXPECT_STREQ(text, "two");
  EXPECT_EQ(client.ShutDown(), 1);
}

// Every slot of the interface as a game calls it, against a service in
// another process that also holds the service's mutex.
TEST(WebStateClientInterface, EverySlotReachesTheServiceInAnotherProcess) {
  COrvWebStateClientImpl impl;
  ASSERT_EQ(impl.Client().StartUp(), 1);
  IOrvWebStateClient* client = &impl;
  auto service = std::make_unique<WebServiceHelperProcess>();
  ASSERT_TRUE(service->Start(kGroup, {"mutex", "accounts=2"}));
  EXPECT_EQ(client->IsServerAlive(), 1);

  EXPECT_EQ(client->SetLoginState("u", "v", 3, 4, 5, "t"), 1);
  char text[80] = {}, data[1024] = {};
  unsigned int value = 0, size = 80;
  EXPECT_EQ(client->GetLoginState("u", &value, data, text, &size), 1);
  EXPECT_EQ(value, 3u);
  EXPECT_STREQ(text, "t");
  EXPECT_STREQ(data, "v:4:5");
  EXPECT_EQ(client->GetClientVKey("u", &value, data, text, &size, 500), 1);
  EXPECT_STREQ(text, "key:u");
  EntryBuffers buffers(2);
  unsigned int count = 2;
  size = 260;
  EXPECT_EQ(
      client->GetAccountList(buffers.pt_pointers.data(), buffers.id_pointers.data(), &count, &size),
      1);
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(buffers.Pt(1), "pt:" + IdOf(1));
  EXPECT_EQ(client->DelLoginState("u", "v", 0), 1);
  EXPECT_EQ(client->SetGameInfo(1, 2, text, data), 0);
  EXPECT_EQ(client->NotifyTicketExpired(text, data), 0);

  EXPECT_EQ(service->Quit(), 0);
  service.reset();
  EXPECT_EQ(client->IsServerAlive(), 0);
}

// The service thread's side: an answer goes to the exchange only while a
// wait awaits it; an unawaited one is dropped, and an awaited answer of a
// command the factory does not know never satisfies the wait.
TEST(WebLumenClientReceive, AnswersUnawaitedOrOfUnknownCommandsNeverSatisfyAWait) {
  TestWebClient client;
  ASSERT_EQ(client.StartUp(), 1);
  CommandTraits<kCmdWebGetLoginState>::Request request;
  CommandTraits<kCmdWebGetLoginState>::Response answer(request, 0);
  const uint8_t* bytes = answer.GetData();
  // Before the wait: nobody awaits it.
  client.OnReceiveMessage(bytes, answer.GetSize());
  CommandTraits<kCmdWebGetLoginState>::Response got;
  EXPECT_FALSE(client.WaitResponse(&request, &got, 50));
  // During the wait: taken.
  std::thread receiver([&] {
    Sleep(20);
    client.OnReceiveMessage(bytes, answer.GetSize());
  });
  EXPECT_TRUE(client.WaitResponse(&request, &got, 2000));
  receiver.join();
  // An unknown command under the awaited sequence number.
  std::vector<uint8_t> unknown(bytes, bytes + answer.GetSize());
  unknown[INMessage::kCommandOffset] = 0x77;
  uint32_t unknown_command = 0;
  std::memcpy(&unknown_command, &unknown[INMessage::kCommandOffset], 4);
  MessageReq unknown_request(unknown_command);
  const uint32_t sequence = unknown_request.GetSequence();
  std::memcpy(&unknown[INMessage::kSequenceOffset], &sequence, 4);
  std::thread forger([&] {
    Sleep(20);
    client.OnReceiveMessage(unknown.data(), static_cast<uint32_t>(unknown.size()));
  });
  EXPECT_FALSE(client.WaitResponse(&unknown_request, &got, 200));
  forger.join();
}

}  // namespace

}  // namespace orv
