#include "client/web_lumen_client.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "client/service_mutex.h"
#include "client/trace_line_matcher.h"
#include "client/window_probe.h"
#include "process/scoped_handle.h"

namespace {

class WebLumenClientTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(client_.StartUp(), 1); }
  void TearDown() override { client_.ShutDown(); }

  CWebLumenClient client_;
  char text_[80] = {};
  char data_[1024] = {};
};

TEST(WebLumenClientLifetime, StartUpMakesTheHiddenWindowAndShutDownToleratesASecondCall) {
  CWebLumenClient client;
  ASSERT_EQ(client.StartUp(), 1);
  const HWND window = client.Window();
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(ClassOf(window), L"Message");
  EXPECT_TRUE(IsMessageOnly(window));
  EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());

  EXPECT_EQ(client.ShutDown(), 1);
  EXPECT_FALSE(IsWindow(window));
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
}

TEST_F(WebLumenClientTest, ArgumentChecksRefuseWithTheirLines) {
  struct Case {
    const char* name;
    std::function<int()> call;
    const char* level;
    std::string line;
  };
  unsigned int value = 7, size = 79;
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
}

TEST_F(WebLumenClientTest, EveryRequestFailsWithItsOwnSendLineWhileNoNodeCanSend) {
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceCapture cap;
    EXPECT_EQ(c.call(), 0);
    EXPECT_TRUE(HasLine(cap, "Warning", std::string("CWebLumenClient::") + c.name, c.line));
    EXPECT_EQ(OwnMessages(cap).size(), 1u);
  }
  EXPECT_EQ(count, 100u);
  EXPECT_EQ(size, 80u);
  EXPECT_EQ(value, 0u);
}

TEST_F(WebLumenClientTest, SetGameInfoAndNotifyTicketExpiredAlwaysAnswer0) {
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
}

}  // namespace
