#include "client/lumen_client.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/scoped_handle.h"
#include "client/service_mutex.h"
#include "diag/string_convert.h"
#include "message/command_table.h"
#include "message/record_text.h"
#include "support/foreign_thread_call.h"
#include "support/test_client_node.h"
#include "support/trace_line_matcher.h"
#include "support/window_probe.h"

namespace orv {

namespace {

// A started client beside a node of the service's module that takes every
// request and answers none: a request is sent (a node took it), and no answer
// comes but the ones a test crafts. No service mutex exists, so a wait ends
// at once.
class LumenClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(silent_service_.Join("GROUPQUICK200", 0x10001));
    ASSERT_EQ(client_.StartUp(), 1);
  }
  void TearDown() override { client_.ShutDown(); }

  TestClientNode silent_service_;
  LumenClient client_;
  // Eighty bytes is the smallest text buffer the client accepts: a size of 79 is refused, and 79
  // characters with their zero fill it exactly.
  char text_[80] = {};
  char data_[1024] = {};
};

// A client with its window but no node in the network (and no node of the
// service's module either): the node refuses to send, as it does before
// StartUp and after ShutDown.
class UnstartedLumenClientTest : public LumenClientTest {
 protected:
  // Replaces the base SetUp without calling it, so StartUp does not run. The window belongs to the
  // test's thread, so awaited operations pass the owner-thread check and get as far as the send
  // that fails. The inherited TearDown still calls ShutDown.
  void SetUp() override { ASSERT_TRUE(client_.InitialMsgWnd()); }
};

// The messages that `function` wrote itself (no scope lines), in order.
std::vector<std::string> MessagesOf(const TraceCapture& cap, const std::string& function) {
  std::vector<std::string> out;
  // The spaces on both sides make the name match as a whole word, so a function whose name merely
  // begins with this one is not taken for it.
  const std::string key = " " + function + " ";
  for (const std::string& line : cap.Lines()) {
    const size_t at = line.find(key);
    // The name counts only behind the " TS: " mark. A line without the mark is skipped too,
    // because find then returns npos, which is greater than any position.
    if (at == std::string::npos || line.find(" TS: ") > at) continue;
    const std::string message = line.substr(at + key.size());
    // rfind with position 0 can match only at the start, so it serves as a prefix test. A message
    // that has one of these words further in is kept.
    if (message.rfind("Entry function ", 0) == 0 || message.rfind("Exit function ", 0) == 0 ||
        message.rfind("Function ", 0) == 0) {
      continue;
    }
    out.push_back(message);
  }
  return out;
}

TEST(LumenClientLifetime, StartUpMakesTheHiddenWindowAndShutDownToleratesASecondCall) {
  LumenClient client;
  EXPECT_EQ(client.Window(), nullptr);
  ASSERT_EQ(client.StartUp(), 1);
  // The handle is kept in a local because the client forgets its own on ShutDown. Only with this
  // copy can the test tell a destroyed window from one that was merely let go.
  const HWND window = client.Window();
  ASSERT_TRUE(IsWindow(window));
  // A message-only window of the system class, owned by the creating thread.
  EXPECT_EQ(ClassOf(window), L"Message");
  EXPECT_TRUE(IsMessageOnly(window));
  EXPECT_EQ(GetWindowThreadProcessId(window, nullptr), GetCurrentThreadId());

  EXPECT_EQ(client.ShutDown(), 1);
  EXPECT_EQ(client.Window(), nullptr);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(client.ShutDown(), 1);
}

TEST_F(LumenClientTest, IsServerAliveFollowsTheServiceMutex) {
  {
    // The inner block ends this capture before the next one begins, so the failure line logged
    // here cannot be found by the later check that it is absent.
    TraceCapture cap;
    EXPECT_EQ(client_.IsServerAlive(), 0);
    EXPECT_TRUE(HasLine(cap, "Warning", "LumenClient::IsServerAlive", "[LU-LC-ISA] didn't work\n"));
  }
  // FALSE leaves the mutex unowned: that it exists under this name is enough for the client to
  // report the service alive.
  ScopedHandle mutex(CreateMutexW(nullptr, FALSE, kServiceMutexName));
  ASSERT_TRUE(mutex.Valid());
  TraceCapture cap;
  EXPECT_EQ(client_.IsServerAlive(), 1);
  EXPECT_FALSE(cap.Has("[LU-LC-ISA] didn't work\n"));
  // Closing the last handle removes the named mutex from the system. The next query must see that,
  // so the client may not remember its earlier answer. The check for the absent line stands before
  // this point because a query that finds no mutex logs it.
  mutex.Reset();
  EXPECT_EQ(client_.IsServerAlive(), 0);
}

TEST_F(LumenClientTest, SizeQueriesAnswerWithoutTheService) {
  TraceCapture cap;
  // The starting values differ from the expected results (100, 260, 80 and 0), so a call that
  // leaves an out parameter untouched fails the test.
  unsigned int count = 1, size = 1, value = 7;
  EXPECT_EQ(client_.GetAccountEntries2(0, nullptr, nullptr, &count, &size), 1);
  EXPECT_EQ(count, 100u);
  EXPECT_EQ(size, 260u);
  // One null array out of the two already makes the call a size query, so each position is tried
  // with the other one filled.
  char* entries[1] = {text_};
  count = size = 1;
  EXPECT_EQ(client_.GetAccountEntries2(0, entries, nullptr, &count, &size), 1);
  EXPECT_EQ(count, 100u);
  count = size = 1;
  EXPECT_EQ(client_.GetAccountEntries2(0, nullptr, entries, &count, &size), 1);
  EXPECT_EQ(size, 260u);

  size = 1;
  EXPECT_EQ(client_.GetLoginState2("a", "b", nullptr, &size), 1);
  EXPECT_EQ(size, 80u);
  size = 1;
  EXPECT_EQ(client_.GetLoginState3("a", "b", &value, data_, nullptr, &size), 1);
  EXPECT_EQ(size, 80u);
  EXPECT_EQ(value, 0u);
  size = 1;
  // Set to a nonzero value again, since the call before left 0 here: a size query clears the value
  // even though it fetches nothing.
  value = 7;
  EXPECT_EQ(client_.GetClientVKey("a", "b", &value, data_, nullptr, &size), 1);
  EXPECT_EQ(size, 80u);
  EXPECT_EQ(value, 0u);
  // A size query names no account: the names are not read.
  size = 1;
  EXPECT_EQ(client_.GetLoginState3(nullptr, nullptr, &value, nullptr, nullptr, &size), 1);
  EXPECT_EQ(size, 80u);

  // With no service running, a request that was sent and awaited would leave a time-out line with
  // this kind of tag. Finding none shows that the sizes come from the client itself.
  for (const std::string& message : cap.Messages()) {
    EXPECT_EQ(message.find("[!LU-"), std::string::npos) << message;
  }
}

TEST_F(LumenClientTest, TextBufferBelow80IsRefusedBeforeAnythingIsSent) {
  // The calls take their out parameters as arguments because every round has its own value and
  // size. GetLoginState2 has no value parameter and ignores the first one.
  struct Case {
    const char* name;
    std::function<int(unsigned int*, unsigned int*)> call;
    const char* line;
  };
  const Case cases[] = {
      {"GetLoginState2",
       [&](unsigned int*, unsigned int* size) {
         return client_.GetLoginState2("a", "b", text_, size);
       },
       "[!LU-LC-GLS2!] Invalid Data\n"},
      {"GetLoginState3",
       [&](unsigned int* value, unsigned int* size) {
         return client_.GetLoginState3("a", "b", value, data_, text_, size);
       },
       "[!LU-LC-GLS3!] Invalid Data\n"},
      {"GetClientVKey",
       [&](unsigned int* value, unsigned int* size) {
         return client_.GetClientVKey("a", "b", value, data_, text_, size);
       },
       "[!LU-LC-GLS2!] Invalid Data\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceCapture cap;
    // 79 is one below the limit, so a check written as "less than or equal to 79" or "less than
    // 80" passes and a looser one does not. The size must still be 79 afterwards: a refusal does
    // not report the size needed, unlike a size query.
    unsigned int value = 7, size = 79;
    EXPECT_EQ(c.call(&value, &size), 0);
    EXPECT_EQ(size, 79u);
    EXPECT_TRUE(HasLine(cap, "Error", std::string("LumenClient::") + c.name, c.line));
    EXPECT_EQ(OwnMessages(cap).size(), 1u);  // nothing sent
  }
}

// A wait reads the calling thread's queue, and the answers go to the
// creating thread's: elsewhere an awaited operation fails before it sends.
TEST_F(LumenClientTest, AwaitedOperationsOnAnotherThreadFailAtOnceWithTheirWrongThreadLine) {
  struct Case {
    const char* name;
    std::function<int()> call;
    const char* tag;
  };
  unsigned int value = 7, size = 80, count = 100;
  std::vector<std::vector<char>> storage(2, std::vector<char>(260, 'x'));
  char* pt[1] = {storage[0].data()};
  char* id[1] = {storage[1].data()};
  const Case cases[] = {
      {"SetLoginState2", [&] { return client_.SetLoginState2("a", "b", 1, 2, 3, "t"); },
       "[!LU-LC-SLS2!]"},
      {"GetLoginState2", [&] { return client_.GetLoginState2("a", "b", text_, &size); },
       "[!LU-LC-GLS2!]"},
      {"GetLoginState3",
       [&] { return client_.GetLoginState3("a", "b", &value, data_, text_, &size); },
       "[!LU-LC-GLS3!]"},
      {"GetClientVKey",
       [&] { return client_.GetClientVKey("a", "b", &value, data_, text_, &size); },
       "[!LU-LC-GCVK!]"},
      {"DelLoginState2", [&] { return client_.DelLoginState2("a", "b", 1); }, "[!LU-LC-DLS2!]"},
      {"GetAccountEntries2", [&] { return client_.GetAccountEntries2(0, pt, id, &count, &size); },
       "[!LU-LC-GAE2!]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExpectRefusedOnAnotherThread(c.call, std::string("LumenClient::") + c.name, c.tag);
  }
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(count, 100u);
  EXPECT_EQ(storage[1][0], 'x');
  // What only sends may be called from any thread.
  EXPECT_EQ(
      CallOnAnotherThread([&] { return client_.SetGameInfo(1, 2, 3, 4, "a", "b"); }, 5000).result,
      1);
}

TEST_F(LumenClientTest, NullPointersAreRefusedAndNeverRead) {
  struct Case {
    const char* name;
    std::function<int()> call;
    // Holds the start of the expected line. A null pointer is printed as 00000000, while the
    // address of a real buffer differs from run to run, so a prefix ends before the first such
    // address. With a null second name, for instance, it stops right after "Invalid Data,".
    std::string line;
  };
  unsigned int value = 0, size = 80, count = 100;
  char* entries[1] = {text_};
  const Case cases[] = {
      {"SetLoginState2", [&] { return client_.SetLoginState2(nullptr, "b", 1, 2, 3, "t"); },
       "[!LU-LC-SLS2!] Invalid Data,00000000,"},
      {"SetLoginState2", [&] { return client_.SetLoginState2("a", "b", 1, 2, 3, nullptr); },
       "[!LU-LC-SLS2!] Invalid Data,00000000\n"},
      {"GetLoginState2", [&] { return client_.GetLoginState2("a", nullptr, text_, &size); },
       "[!LU-LC-GLS2!] Invalid Data,"},
      {"GetLoginState2", [&] { return client_.GetLoginState2("a", "b", text_, nullptr); },
       "[!LU-LC-GLS2!] Invalid Data,00000000\n"},
      {"GetLoginState3",
       [&] { return client_.GetLoginState3("a", "b", nullptr, data_, text_, &size); },
       "[!LU-LC-GLS3!] Invalid Data,00000000,"},
      {"GetLoginState3",
       [&] { return client_.GetLoginState3(nullptr, "b", &value, data_, text_, &size); },
       "[!LU-LC-GLS3!] Invalid Data,00000000,"},
      {"GetClientVKey",
       [&] { return client_.GetClientVKey("a", "b", &value, data_, text_, nullptr); },
       "[!LU-LC-GCVK!] Invalid Data,"},
      {"DelLoginState2", [&] { return client_.DelLoginState2("a", nullptr, 1); },
       "[!LU-LC-DLS2!] Invalid Data,"},
      {"GetAccountEntries2",
       [&] { return client_.GetAccountEntries2(0, entries, entries, nullptr, &size); },
       "[!LU-LC-GAE2!] Invalid Data,00000000,"},
      {"GetAccountEntries2",
       [&] { return client_.GetAccountEntries2(0, nullptr, nullptr, &count, nullptr); },
       "[!LU-LC-GAE2!] Invalid Data,"},
      {"SetGameInfo", [&] { return client_.SetGameInfo(1, 2, 3, 4, "a", nullptr); },
       "[!LU-LC-SGI2!] Invalid Data,"},
  };
  for (const Case& c : cases) {
    // The line is used as the trace label here because several cases share one function name.
    SCOPED_TRACE(c.line);
    TraceCapture cap;
    EXPECT_EQ(c.call(), 0);
    const std::vector<std::string> messages = OwnMessages(cap);
    // ASSERT rather than EXPECT, since the next line reads messages[0] and an empty list would
    // make that invalid.
    ASSERT_EQ(messages.size(), 1u);  // the refusal only
    EXPECT_EQ(messages[0].compare(0, c.line.size(), c.line), 0) << messages[0];
    EXPECT_TRUE(HasLine(cap, "Warning", std::string("LumenClient::") + c.name, messages[0]));
  }
  // The raw pointer values stand in the line, in hexadecimal.
  TraceCapture cap;
  // An invented address that points at nothing readable. It must be printed as a number, padded to
  // 000012ab, and reading it as text would crash the test. The null first name is what causes the
  // refusal.
  const char* name2 = reinterpret_cast<const char*>(0x12ab);
  EXPECT_EQ(client_.SetGameInfo(1, 2, 3, 4, nullptr, name2), 0);
  EXPECT_TRUE(cap.Has("[!LU-LC-SGI2!] Invalid Data,00000000,000012ab\n"));
}

TEST_F(UnstartedLumenClientTest, EveryRequestFailsWithItsOwnSendLineWhileTheNodeCannotSend) {
  struct Case {
    const char* name;
    std::function<int()> call;
    std::string line;
  };
  unsigned int value = 7, size = 80, count = 100;
  char* entries[1] = {text_};
  // The names "one" and "two" differ so that their order in the line is checked: GetLoginState3
  // logs them as passed, GetClientVKey the other way round.
  const Case cases[] = {
      {"SetLoginState2", [&] { return client_.SetLoginState2("a", "b", 1, 2, 3, "t"); },
       "[!LU-LC-SLS2!] SendMessage Failed.\n"},
      {"GetLoginState2", [&] { return client_.GetLoginState2("a", "b", text_, &size); },
       "[!LU-LC-GLS2!] SendMessage Failed.\n"},
      {"GetLoginState3",
       [&] { return client_.GetLoginState3("one", "two", &value, data_, text_, &size); },
       "[!LU-LC-GLS3!] SendMessage Failed,one,two\n"},
      {"GetClientVKey",
       [&] { return client_.GetClientVKey("one", "two", &value, data_, text_, &size); },
       "[!LU-LC-GCVK!] SendMessage Failed,two,one\n"},
      {"DelLoginState2", [&] { return client_.DelLoginState2("a", "b", 5); },
       "[!LU-LC-DLS2!] SendMessage Failed.\n"},
      {"GetAccountEntries2",
       [&] { return client_.GetAccountEntries2(9, entries, entries, &count, &size); },
       "[!LU-LC-GAE2!] SendMessage Failed.\n"},
      {"SetGameInfo", [&] { return client_.SetGameInfo(1, 2, 3, 4, "a", "b"); },
       "[!LU-LC-SGI2!] SendMessage Failed.\n"},
      {"SetWindowGameInfo", [&] { return client_.SetWindowGameInfo(1, 2, 3, 0x101); },
       "[!LU-LC-SLS2!] SendMessage Failed.\n"},
      {"UpdateWindowGameHandle", [&] { return client_.UpdateWindowGameHandle(0x1234); },
       "[!LU-LC-UWGH!] SendMessage Failed.\n"},
      {"UpdateGameInfo", [&] { return client_.UpdateGameInfo(1, 2); },
       "[!LU-LC-UGI!] SendMessage Failed.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceCapture cap;
    // The size and count are shared by all the cases, so they are set again for each round and a
    // change made by one call cannot hide or cause a failure in the next.
    size = 80;
    count = 100;
    EXPECT_EQ(c.call(), 0);
    // The function name is checked together with the text because a tag does not identify the
    // operation: SetWindowGameInfo and SetLoginState2 log the same line.
    EXPECT_TRUE(HasLine(cap, "Warning", std::string("LumenClient::") + c.name, c.line));
    EXPECT_EQ(size, 80u);
    EXPECT_EQ(count, 100u);
    const std::vector<std::string> messages = cap.Messages();
    // The failure line lies between the scope's entry and exit lines, so a failing call still
    // leaves through its trace scope. The exit line is compared by prefix only, as more text may
    // follow the name.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages.front(), std::string("Entry function LumenClient::") + c.name + "\n");
    EXPECT_EQ(messages.back().rfind(std::string("Exit function LumenClient::") + c.name, 0), 0u);
  }
  EXPECT_EQ(value, 0u);  // set to 0 before the request
}

TEST_F(UnstartedLumenClientTest, DelLoginState2NamesTheAccountBeforeSending) {
  TraceCapture cap;
  // UTF-8 in; the log files hold code page 936.
  EXPECT_EQ(client_.DelLoginState2("\xe5\xbc\xa0\xe4\xb8\x89", "b", 42), 0);
  // The six UTF-8 bytes above are the two characters U+5F20 and U+4E09. The expected line is built
  // from wide text and converted, so the test needs no code page 936 bytes of its own. The comma
  // after the second escape also ends it, as a hexadecimal escape takes every hex digit that
  // follows.
  const std::string name = WideToGbk(L"[!LU-LC-DLS2!] Name = \x5f20\x4e09,b,42\n");
  EXPECT_TRUE(HasLine(cap, "Info", "LumenClient::DelLoginState2", name));
  const std::vector<std::string> messages = MessagesOf(cap, "LumenClient::DelLoginState2");
  // The order matters: the account is named first, so the log tells which deletion was tried even
  // when the send fails.
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], name);
  EXPECT_EQ(messages[1], "[!LU-LC-DLS2!] SendMessage Failed.\n");
}

}  // namespace

namespace {

TEST_F(LumenClientTest, TextsLongerThanTheirFieldsAreRefusedNotCut) {
  // 64 UTF-16 units fit a name field, 65 do not; a character outside the
  // basic plane takes two units. 79 bytes fit the text field, 80 do not.
  const std::string fits(64, 'n');
  const std::string too_long(65, 'n');
  std::string pairs;
  for (int i = 0; i < 33; ++i) pairs += "\xf0\x9f\x98\x80";  // 66 units
  const std::string text_fits(79, 't');
  const std::string text_too_long(80, 't');
  unsigned int value = 0, size = 80;
  struct Case {
    const char* name;
    std::function<int()> call;
    const char* tag;
  };
  const Case cases[] = {
      {"SetLoginState2",
       [&] { return client_.SetLoginState2(too_long.c_str(), "b", 1, 2, 3, "t"); }, "SLS2"},
      {"SetLoginState2",
       [&] { return client_.SetLoginState2("a", "b", 1, 2, 3, text_too_long.c_str()); }, "SLS2"},
      {"GetLoginState2", [&] { return client_.GetLoginState2("a", pairs.c_str(), text_, &size); },
       "GLS2"},
      {"GetLoginState3",
       [&] { return client_.GetLoginState3(too_long.c_str(), "b", &value, data_, text_, &size); },
       "GLS3"},
      {"GetClientVKey",
       [&] { return client_.GetClientVKey("a", too_long.c_str(), &value, data_, text_, &size); },
       "GCVK"},
      {"DelLoginState2", [&] { return client_.DelLoginState2(pairs.c_str(), "b", 1); }, "DLS2"},
      {"SetGameInfo",
       [&] { return client_.SetGameInfo(1, 2, 3, 4, fits.c_str(), too_long.c_str()); }, "SGI2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TraceCapture cap;
    EXPECT_EQ(c.call(), 0);
    const std::vector<std::string> messages =
        MessagesOf(cap, std::string("LumenClient::") + c.name);
    ASSERT_EQ(messages.size(), 1u);  // the refusal; nothing sent
    const std::string line = std::string("[!LU-LC-") + c.tag + "!] Invalid Data,";
    EXPECT_EQ(messages[0].rfind(line, 0), 0u) << messages[0];
    EXPECT_EQ(cap.OwnMessages().size(), 1u);  // only the refusal: no send
  }
  // What fits is sent (the silent service node answers nothing, so the wait
  // times out).
  TraceCapture cap;
  EXPECT_EQ(client_.SetLoginState2(fits.c_str(), fits.c_str(), 1, 2, 3, text_fits.c_str()), 0);
  EXPECT_TRUE(cap.Has("[!LU-LC-SLS2!] Wait timeout.\n"));
}

}  // namespace

namespace {

// The receiving side, called as the node's receiver thread calls it: an
// answer goes to the exchange only while a wait awaits it.
TEST_F(UnstartedLumenClientTest, AwaitedAnswersReachTheWaitAndOthersAreDropped) {
  CommandTraits<kCmdGetLoginState3>::Request request;
  CommandTraits<kCmdGetLoginState3>::Response answer(request, 0);
  PutByteText(answer.GetPayload().Text, "delivered");
  TraceCapture cap(kTraceDebug);
  std::thread receiver([&] {
    Sleep(20);
    client_.OnReceiveMessage(answer.GetData(), answer.GetSize());
  });
  CommandTraits<kCmdGetLoginState3>::Response got;
  EXPECT_TRUE(client_.WaitResponse(&request, &got, 2000));
  receiver.join();
  EXPECT_EQ(GetByteText(got.GetPayload().Text), "delivered");
  EXPECT_TRUE(HasLine(cap, "Debug", "LumenClient::OnReceiveMessage",
                      "[!LU-LC-ORM!] command: " + std::to_string(kCmdGetLoginState3) +
                          ", sequence: " + std::to_string(request.GetSequence()) +
                          ", is response: true\n"));
  // The same answer once its exchange is over (late, doubled or forged), a
  // request, nothing, and bytes too short for a header: nothing for a wait.
  client_.OnReceiveMessage(answer.GetData(), answer.GetSize());
  client_.OnReceiveMessage(request.GetData(), request.GetSize());
  client_.OnReceiveMessage(nullptr, 0);
  client_.OnReceiveMessage(answer.GetData(), 0);
  client_.OnReceiveMessage(answer.GetData(), 3);
  EXPECT_FALSE(client_.WaitResponse(&request, &got, 50));
  MSG message;
  EXPECT_FALSE(PeekMessageW(&message, client_.Window(), 0, 0, PM_REMOVE));
}

}  // namespace

namespace {

// Answers that a local process could send: queued for the next request of
// this thread before it is made (the silent service node answers nothing),
// they show what the client reads of them.
class CraftedAnswerTest : public LumenClientTest {
 protected:
  // An answer under `command` for the request that will be made next.
  template <class Response>
  Response* ForNextRequest(uint32_t command) {
    CommandTraits<kCmdUpdateGameInfo>::Request probe;  // draws one number
    auto* answer = new Response();
    uint8_t image[Response::kSize] = {};
    std::memcpy(image, answer->GetData(), sizeof image);
    image[INMessage::kIsResponseOffset] = 1;
    PutU32(image + INMessage::kCommandOffset, command);
    PutU32(image + INMessage::kSequenceOffset, probe.GetSequence() + 1);
    answer->Decode(image, sizeof image);
    return answer;
  }
  static void PutU32(uint8_t* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
  }
  // Delivers `answer` as the receiver thread would, once the next call
  // waits for it; owned here.
  void Queue(INMessage* answer) {
    JoinReceiver();
    receiver_ = std::thread([this, answer] {
      Sleep(30);
      client_.OnReceiveMessage(answer->GetData(), answer->GetSize());
      delete answer;
    });
  }
  void JoinReceiver() {
    if (receiver_.joinable()) receiver_.join();
  }
  void TearDown() override {
    JoinReceiver();
    LumenClientTest::TearDown();
  }
  std::thread receiver_;
};

TEST_F(CraftedAnswerTest, TextsWithoutTheirZeroAreRefusedAndNothingIsCopied) {
  using Response = CommandTraits<kCmdGetLoginState3>::Response;
  Response* answer = ForNextRequest<Response>(kCmdGetLoginState3);
  std::memset(answer->GetPayload().Text, 'T', sizeof answer->GetPayload().Text);
  answer->GetPayload().Value = 9;
  Queue(answer);
  TraceCapture cap;
  unsigned int value = 5, size = 200;
  std::memset(text_, 'x', sizeof text_);
  EXPECT_EQ(client_.GetLoginState3("a", "b", &value, data_, text_, &size), 0);
  EXPECT_TRUE(
      HasLine(cap, "Warning", "LumenClient::GetLoginState3", "[!LU-LC-GLS3!] Invalid answer\n"));
  EXPECT_EQ(value, 0u);
  EXPECT_EQ(text_[0], 'x');

  // A long text that fills its 1024 bytes without a zero.
  answer = ForNextRequest<Response>(kCmdGetLoginState3);
  std::memset(answer->GetPayload().Data, 'D', sizeof answer->GetPayload().Data);
  Queue(answer);
  EXPECT_EQ(client_.GetLoginState3("a", "b", &value, data_, text_, &size), 0);
  // Without `data` the long text is not read at all.
  answer = ForNextRequest<Response>(kCmdGetLoginState3);
  std::memset(answer->GetPayload().Data, 'D', sizeof answer->GetPayload().Data);
  PutByteText(answer->GetPayload().Text, std::string(79, 'k'));
  answer->GetPayload().Value = 3;
  Queue(answer);
  EXPECT_EQ(client_.GetLoginState3("a", "b", &value, nullptr, text_, &size), 1);
  EXPECT_EQ(std::string(text_), std::string(79, 'k'));
  EXPECT_EQ(value, 3u);

  using Text2 = CommandTraits<kCmdGetLoginState2>::Response;
  Text2* short_answer = ForNextRequest<Text2>(kCmdGetLoginState2);
  std::memset(short_answer->GetPayload().Text, 'T', sizeof short_answer->GetPayload().Text);
  Queue(short_answer);
  size = 80;
  EXPECT_EQ(client_.GetLoginState2("a", "b", text_, &size), 0);
  EXPECT_TRUE(cap.Has("[!LU-LC-GLS2!] Invalid answer\n"));
}

TEST_F(CraftedAnswerTest, AnEntryCountAboveAHundredIsRefusedBeforeAnythingIsRead) {
  using Response = CommandTraits<kCmdGetAccountIdEntries2>::Response;
  Response* answer = ForNextRequest<Response>(kCmdGetAccountIdEntries2);
  // One above the limit of 100 that the size query reports. The refusal prints it in hexadecimal,
  // so 101 appears as 00000065.
  answer->GetPayload().Count = 101;
  Queue(answer);
  std::vector<std::vector<char>> storage(200, std::vector<char>(260, 'x'));
  std::vector<char*> pt, id;
  // The first hundred buffers serve one array and the second hundred the other: entry 0 uses
  // storage 0 and 100, entry 99 uses 99 and 199.
  for (int i = 0; i < 100; ++i) {
    pt.push_back(storage[i].data());
    id.push_back(storage[100 + i].data());
  }
  TraceCapture cap;
  // These are the sizes the client itself asks for, so the arguments pass and the refusal can come
  // only from the answer. The count must stay 100 and not become 101, since a caller would use it
  // to walk its arrays.
  unsigned int count = 100, size = 260;
  EXPECT_EQ(client_.GetAccountEntries2(0, pt.data(), id.data(), &count, &size), 0);
  EXPECT_TRUE(HasLine(cap, "Warning", "LumenClient::GetAccountEntries2",
                      "[!LU-LC-GAE2!] Invalid answer,00000065\n"));
  EXPECT_EQ(count, 100u);
  EXPECT_EQ(id[0][0], 'x');
  // No second request was made.
  for (const std::string& m : cap.Messages()) EXPECT_EQ(m.find("Wait2"), std::string::npos) << m;
}

}  // namespace

}  // namespace orv
