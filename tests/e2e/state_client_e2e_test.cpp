// The state client against the reference state service in another process:
// every operation through the real DLL as a game calls it, and the waits and
// log lines through LumenClient itself. The service's journal shows the
// fields that went over the wire.
#include <gtest/gtest.h>
#include <windows.h>

#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "client/lumen_client.h"
#include "message/command_table.h"
#include "orvlumenclient.h"
#include "ppnet/proc_node_proxy_impl.h"
#include "support/answer_forger_helper_process.h"
#include "support/client_dll.h"
#include "support/entry_buffers.h"
#include "support/flood_measure.h"
#include "support/node_records.h"
#include "support/state_service_process.h"
#include "support/trace_line_matcher.h"

namespace orv {

namespace {

// A service with `arguments` and a state client of the DLL, both started.
class DllServiceTest : public ::testing::Test {
 protected:
  void Start(const std::vector<std::wstring>& arguments = {}) {
    service_.reset(new StateServiceProcess(arguments, StateServiceProcess::kOwnJournal));
    ASSERT_TRUE(service_->WaitReady());
    ASSERT_TRUE(dll_.Loaded());
    client_ = dll_.State();
    ASSERT_NE(client_, nullptr);
  }
  void TearDown() override {
    client_.reset();
    if (service_) {
      EXPECT_TRUE(service_->Stop());
    }
  }
  // The journal's lines of one command, the request fields only.
  std::vector<std::string> Fields(uint32_t command, size_t at_least = 0) {
    std::vector<std::string> lines = service_->Journal();
    if (at_least != 0) {
      const DWORD start = GetTickCount();
      while (JournalLinesOf(lines, command).size() < at_least && GetTickCount() - start < 3000) {
        Sleep(10);
        lines = service_->Journal();
      }
    }
    std::vector<std::string> out;
    for (const std::string& line : JournalLinesOf(lines, command)) {
      out.push_back(JournalFields(line));
    }
    return out;
  }

  ClientDll dll_;
  std::unique_ptr<StateServiceProcess> service_;
  ClientDll::StateClient client_{nullptr, nullptr};
  char text_[80] = {};
  char data_[1024] = {};
};

using Strings = std::vector<std::string>;

TEST_F(DllServiceTest, LoginStatesAreSetQueriedAndDeletedWithTheExactFieldsOnTheWire) {
  Start();
  // UTF-8 in, UTF-16 on the wire, UTF-8 again in the journal.
  const char* name1 = "\xe5\xbc\xa0\xe4\xb8\x89";
  ASSERT_EQ(client_->SetLoginState2(name1, "main", 7, 8, 9, "hello"), 1);
  EXPECT_EQ(Fields(kCmdSetLoginState2),
            (Strings{"Value1=7 Value2=8 Value3=9 Name1=\"\xe5\xbc\xa0\xe4\xb8\x89\" "
                     "Name2=\"main\" Text=\"hello\" answer=yes"}));
  const std::string line = JournalLinesOf(service_->Journal(), kCmdSetLoginState2)[0];
  EXPECT_NE(line.find(" module=0x20001 size=376 "), std::string::npos) << line;

  unsigned int size = 80;
  std::memset(text_, 'x', sizeof text_);
  ASSERT_EQ(client_->GetLoginState2(name1, "main", text_, &size), 1);
  EXPECT_STREQ(text_, "hello");
  EXPECT_EQ(size, 80u);
  EXPECT_EQ(Fields(kCmdGetLoginState2),
            (Strings{"Name2=\"main\" Name1=\"\xe5\xbc\xa0\xe4\xb8\x89\" answer=yes"}));

  unsigned int value = 0;
  std::memset(data_, 'x', sizeof data_);
  ASSERT_EQ(client_->GetLoginState3(name1, "main", &value, data_, text_, &size), 1);
  EXPECT_EQ(value, 7u);
  EXPECT_STREQ(text_, "hello");
  EXPECT_GT(std::strlen(data_), 0u);
  EXPECT_LT(std::strlen(data_), sizeof data_);
  // Without `data`: the value and the text only.
  value = 0;
  std::memset(text_, 'x', sizeof text_);
  ASSERT_EQ(client_->GetLoginState3(name1, "main", &value, nullptr, text_, &size), 1);
  EXPECT_EQ(value, 7u);
  EXPECT_STREQ(text_, "hello");
  EXPECT_EQ(Fields(kCmdGetLoginState3).size(), 2u);

  // The key: the same for the same account, another for another.
  ASSERT_EQ(client_->GetClientVKey(name1, "main", &value, data_, text_, &size), 1);
  const std::string key = text_;
  EXPECT_EQ(key.size(), 32u);
  EXPECT_EQ(value, 1u);
  ASSERT_EQ(client_->GetClientVKey(name1, "main", &value, nullptr, text_, &size), 1);
  EXPECT_EQ(text_, key);
  ASSERT_EQ(client_->GetClientVKey("other", "main", &value, nullptr, text_, &size), 1);
  EXPECT_NE(text_, key);
  EXPECT_EQ(Fields(kCmdGetClientVKey)[0],
            "Name2=\"main\" Name1=\"\xe5\xbc\xa0\xe4\xb8\x89\" answer=yes");

  ASSERT_EQ(client_->DelLoginState2(name1, "main", 42), 1);
  EXPECT_EQ(Fields(kCmdDelLoginState2),
            (Strings{"Value=42 Name2=\"main\" Name1=\"\xe5\xbc\xa0\xe4\xb8\x89\" answer=yes"}));
  // Gone: the service answers with empty texts, which the client hands on.
  ASSERT_EQ(client_->GetLoginState3(name1, "main", &value, data_, text_, &size), 1);
  EXPECT_EQ(value, 0u);
  EXPECT_STREQ(text_, "");
}

TEST_F(DllServiceTest, SizeQueriesAndRefusedBuffersSendNothing) {
  Start();
  unsigned int count = 1, size = 1, value = 7;
  EXPECT_EQ(client_->GetAccountList2(0, nullptr, nullptr, &count, &size), 1);
  EXPECT_EQ(count, 100u);
  EXPECT_EQ(size, 260u);
  size = 1;
  EXPECT_EQ(client_->GetLoginState2("a", "b", nullptr, &size), 1);
  EXPECT_EQ(size, 80u);
  size = 1;
  EXPECT_EQ(client_->GetLoginState3("a", "b", &value, data_, nullptr, &size), 1);
  EXPECT_EQ(size, 80u);
  EXPECT_EQ(value, 0u);
  size = 1;
  EXPECT_EQ(client_->GetClientVKey("a", "b", &value, data_, nullptr, &size), 1);
  EXPECT_EQ(size, 80u);
  size = 79;
  EXPECT_EQ(client_->GetLoginState2("a", "b", text_, &size), 0);
  EXPECT_EQ(client_->GetLoginState3("a", "b", &value, data_, text_, &size), 0);
  EXPECT_EQ(client_->GetClientVKey("a", "b", &value, data_, text_, &size), 0);
  EXPECT_EQ(size, 79u);
  EXPECT_EQ(client_->SetGameInfo(1, 2, 3, 4, "a", nullptr), 0);
  EXPECT_EQ(client_->SetGameInfo(1, 2, 3, 4, nullptr, "b"), 0);
  // One request that does go out, so that the journal is known to be current.
  ASSERT_EQ(client_->SetLoginState2("a", "b", 1, 2, 3, "t"), 1);
  const std::vector<std::string> journal = service_->Journal();
  ASSERT_EQ(journal.size(), 1u);
  EXPECT_EQ(journal[0].rfind("cmd=0x20001023 ", 0), 0u) << journal[0];
}

TEST_F(DllServiceTest, AccountListsOfNoneThreeAndAHundredAccounts) {
  Start();
  {
    SCOPED_TRACE("no accounts");
    EntryBuffers buffers(100);
    unsigned int count = 100, size = 260;
    ASSERT_EQ(client_->GetAccountList2(5, buffers.pt.data(), buffers.id.data(), &count, &size), 1);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(Fields(kCmdGetAccountIdEntries2), (Strings{"Value=5 answer=yes"}));
    // The second request goes out with Count 0.
    EXPECT_EQ(Fields(kCmdGetAccountPtEntries2), (Strings{"Count=0 Entries=[] answer=yes"}));
  }
  const char* const names[][2] = {{"id0", "pt0"}, {"id1", "\xe6\x9d\x8e"}, {"id2", "pt2"}};
  for (const auto& name : names) ASSERT_EQ(client_->SetLoginState2(name[0], name[1], 1, 2, 3, ""), 1);
  {
    SCOPED_TRACE("three accounts");
    EntryBuffers buffers(100);
    unsigned int count = 100, size = 300;
    ASSERT_EQ(client_->GetAccountList2(0, buffers.pt.data(), buffers.id.data(), &count, &size), 1);
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(size, 260u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_STREQ(buffers.id[i], names[i][0]);
      EXPECT_STREQ(buffers.pt[i], names[i][1]);
    }
    EXPECT_EQ(buffers.id[3][0], 'x');  // beyond the count: untouched
    EXPECT_EQ(Fields(kCmdGetAccountPtEntries2).back(),
              "Count=3 Entries=[\"id0\",\"id1\",\"id2\"] answer=yes");
  }
  {
    SCOPED_TRACE("count too small");
    EntryBuffers buffers(2);
    unsigned int count = 2, size = 260;
    EXPECT_EQ(client_->GetAccountList2(0, buffers.pt.data(), buffers.id.data(), &count, &size), 0);
    EXPECT_EQ(count, 2u);  // the needed count is not reported
    EXPECT_EQ(size, 260u);
    EXPECT_EQ(buffers.id[0][0], 'x');
    size = 259;
    count = 100;
    EntryBuffers small(100, 259);
    EXPECT_EQ(client_->GetAccountList2(0, small.pt.data(), small.id.data(), &count, &size), 0);
    EXPECT_EQ(Fields(kCmdGetAccountPtEntries2).size(), 2u);  // no second request
  }
  for (int i = 3; i < 100; ++i) {
    const std::string id = "id" + std::to_string(i), pt = "pt" + std::to_string(i);
    ASSERT_EQ(client_->SetLoginState2(id.c_str(), pt.c_str(), 1, 2, 3, ""), 1);
  }
  {
    SCOPED_TRACE("a hundred accounts");
    EntryBuffers buffers(100);
    unsigned int count = 100, size = 260;
    ASSERT_EQ(client_->GetAccountList2(0, buffers.pt.data(), buffers.id.data(), &count, &size), 1);
    ASSERT_EQ(count, 100u);
    EXPECT_STREQ(buffers.id[99], "id99");
    EXPECT_STREQ(buffers.pt[99], "pt99");
    EXPECT_STREQ(buffers.pt[1], "\xe6\x9d\x8e");
  }
}

TEST_F(DllServiceTest, GameAndWindowInformationIsSentWithoutWaiting) {
  Start();
  EXPECT_EQ(client_->SetGameInfo(1, 2, 3, 4, "game", "zone"), 1);
  EXPECT_EQ(client_->SetWindowGameInfo(5, 6, 7, 0x101), 1);
  EXPECT_EQ(client_->UpdateWindowGameHandle(0x1234), 1);
  EXPECT_EQ(client_->UpdateGameInfo(8, 9), 1);
  EXPECT_EQ(Fields(kCmdSetGameInfo, 1),
            (Strings{"Value1=1 Value2=2 Value4=4 Value3=3 Name2=\"zone\" Name1=\"game\" "
                     "answer=yes"}));
  // Only the low byte of the flag travels.
  EXPECT_EQ(Fields(kCmdSetWindowGameInfo, 1), (Strings{"Value1=5 Value2=6 Value3=7 Flag=1 answer=yes"}));
  EXPECT_EQ(Fields(kCmdUpdateWindowGameHandle, 1), (Strings{"Value=4660 answer=none"}));
  EXPECT_EQ(Fields(kCmdUpdateGameInfo, 1), (Strings{"Value1=8 Value2=9 answer=none"}));
  // A null text is refused and nothing more is sent.
  EXPECT_EQ(client_->SetGameInfo(1, 2, 3, 4, "game", nullptr), 0);
  ASSERT_EQ(client_->SetLoginState2("a", "b", 1, 2, 3, "t"), 1);
  EXPECT_EQ(Fields(kCmdSetGameInfo).size(), 1u);
  // The answers nobody waited for did not disturb the wait above.
}

TEST_F(DllServiceTest, IsServerAliveFollowsTheServiceMutex) {
  Start();
  EXPECT_EQ(client_->IsServerAlive(), 1);
  ASSERT_TRUE(service_->Stop());
  service_.reset();
  EXPECT_EQ(client_->IsServerAlive(), 0);
  // A service that runs without its mutex does not count.
  StateServiceProcess quiet({L"--no-mutex"});
  ASSERT_TRUE(quiet.WaitReady());
  EXPECT_EQ(client_->IsServerAlive(), 0);
  EXPECT_EQ(client_->SetLoginState2("a", "b", 1, 2, 3, "t"), 1);  // yet it answers
  EXPECT_TRUE(quiet.Stop());
}

// A game window on the test thread whose procedure, run while an operation
// waits (another thread sends it a message), calls into the client.
struct GameWindow {
  explicit GameWindow(WNDPROC proc) {
    WNDCLASSW cls = {};
    cls.lpfnWndProc = proc;
    cls.lpszClassName = L"LumenE2EGame";
    RegisterClassW(&cls);
    window = CreateWindowExW(0, L"LumenE2EGame", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             nullptr, nullptr);
  }
  ~GameWindow() {
    DestroyWindow(window);
    UnregisterClassW(L"LumenE2EGame", nullptr);
  }
  // From another thread after `delay_ms`: runs the procedure with `param`.
  std::thread SendLater(DWORD delay_ms, void* param) {
    HWND target = window;
    return std::thread([=] {
      Sleep(delay_ms);
      // Bounded: should the wait be over already, nothing pumps the window.
      DWORD_PTR ignored = 0;
      SendMessageTimeoutW(target, WM_APP, 0, reinterpret_cast<LPARAM>(param), SMTO_NORMAL, 20000,
                          &ignored);
    });
  }
  HWND window = nullptr;
};

struct InnerCall {
  IOrvStateClient* client;
  int result = -1;
  char text[80] = {};
};

// The test thread, inside the outer wait: the helper thread sent WM_APP.
LRESULT CALLBACK InnerCallProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_APP) return DefWindowProcW(window, message, wparam, lparam);
  auto* call = reinterpret_cast<InnerCall*>(lparam);
  unsigned int size = 80;
  call->result = call->client->GetLoginState2("inner", "b", call->text, &size);
  return 0;
}

TEST_F(DllServiceTest, TwoRequestsInFlightThroughANestedWait) {
  // Every answer comes a second late: the outer answer arrives while the
  // inner operation waits, is parked there and taken by the outer wait after.
  Start({L"--delay", L"1000"});
  ASSERT_EQ(client_->SetLoginState2("outer", "b", 11, 0, 0, "outer text"), 0);  // waits 200 ms
  ASSERT_EQ(client_->SetLoginState2("inner", "b", 22, 0, 0, "inner text"), 0);
  Sleep(1100);  // both stored by now; their late answers are freed by the window
  GameWindow game(InnerCallProc);
  ASSERT_NE(game.window, nullptr);
  InnerCall inner;
  inner.client = client_.get();
  std::thread sender = game.SendLater(50, &inner);
  unsigned int value = 0, size = 80;
  const int outer = client_->GetLoginState3("outer", "b", &value, data_, text_, &size);
  sender.join();
  EXPECT_EQ(inner.result, 1);
  EXPECT_STREQ(inner.text, "inner text");
  EXPECT_EQ(outer, 1);
  EXPECT_EQ(value, 11u);
  EXPECT_STREQ(text_, "outer text");
}

// The test thread, inside a wait: the helper thread sent WM_APP.
LRESULT CALLBACK QuitProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_APP) return DefWindowProcW(window, message, wparam, lparam);
  PostQuitMessage(3);
  return 0;
}

TEST_F(DllServiceTest, AQuitRequestDuringAWaitEndsItAndReachesTheGamesLoop) {
  Start({L"--no-answer", L"0x20001029"});
  GameWindow game(QuitProc);
  std::thread sender = game.SendLater(50, nullptr);
  unsigned int value = 0, size = 80;
  const DWORD start = GetTickCount();
  EXPECT_EQ(client_->GetLoginState3("a", "b", &value, data_, text_, &size), 0);
  sender.join();
  EXPECT_LT(GetTickCount() - start, 20000u);  // not its 30 s
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 0u);
  // The client still works afterwards.
  EXPECT_EQ(client_->SetLoginState2("a", "b", 1, 2, 3, "t"), 1);
}

// A thread of its own for a client, which belongs to the thread that created
// it: Run hands it one task and waits for it, Start hands it one without
// waiting (Wait then waits for the tasks handed over so far).
class ClientThread {
 public:
  ClientThread() : thread_([this] { Loop(); }) {}
  ~ClientThread() {
    Start(nullptr);
    thread_.join();
  }
  void Start(std::function<void()> task) {
    std::lock_guard<std::mutex> lock(mutex_);
    tasks_.push_back(std::move(task));
    changed_.notify_all();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return tasks_.empty() && !busy_; });
  }
  void Run(std::function<void()> task) {
    Start(std::move(task));
    Wait();
  }

 private:
  void Loop() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return !tasks_.empty(); });
        task = std::move(tasks_.front());
        tasks_.erase(tasks_.begin());
        busy_ = true;
      }
      if (!task) return;
      task();
      std::lock_guard<std::mutex> lock(mutex_);
      busy_ = false;
      changed_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::function<void()>> tasks_;
  bool busy_ = false;
  std::thread thread_;
};

// Stores and reads back `rounds` login states under the client's own name;
// the first failure (a wrong answer or a call that took its time-out) ends
// the rounds and is kept in `failure`.
void StoreAndReadBack(IOrvStateClient* client, const std::string& name, int rounds,
                      std::string* failure) {
  for (int i = 0; i < rounds && failure->empty(); ++i) {
    const std::string text = name + "-" + std::to_string(i);
    const DWORD start = GetTickCount();
    char read[80] = {};
    unsigned int size = 80;
    if (client->SetLoginState2(name.c_str(), "two", i, 0, 0, text.c_str()) != 1) {
      *failure = name + ": set " + std::to_string(i) + " failed";
    } else if (client->GetLoginState2(name.c_str(), "two", read, &size) != 1 || text != read) {
      *failure = name + ": read " + std::to_string(i) + " gave \"" + read + "\"";
    } else if (GetTickCount() - start > 5000) {
      *failure = name + ": round " + std::to_string(i) + " took its time-out";
    }
  }
}

// The records that the group's node registry holds for state clients of
// this process.
size_t OwnClientRecords() {
  return NodeRecordsOf("GROUPQUICK200", [](const NodeRecord& record) {
           return record.module == 0x20001 && record.process_id == GetCurrentProcessId();
         }).size();
}

TEST_F(DllServiceTest, TwoClientsInOneProcessEachKeepTheirRecordAndOutliveTheOther) {
  Start();
  client_.reset();
  ClientThread thread_a, thread_b;
  ClientDll::StateClient a{nullptr, nullptr}, b{nullptr, nullptr};
  std::string failure_a, failure_b;
  thread_a.Run([&] { a = dll_.State(); });
  thread_b.Run([&] { b = dll_.State(); });
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(OwnClientRecords(), 2u) << "a record for each";

  // Both at once.
  thread_a.Start([&] { StoreAndReadBack(a.get(), "a", 20, &failure_a); });
  thread_b.Start([&] { StoreAndReadBack(b.get(), "b", 20, &failure_b); });
  thread_a.Wait();
  thread_b.Wait();
  EXPECT_EQ(failure_a, "");
  EXPECT_EQ(failure_b, "");

  // A goes while B works; a new client on A's thread comes while B works.
  thread_b.Start([&] { StoreAndReadBack(b.get(), "b", 40, &failure_b); });
  thread_a.Run([&] { a.reset(); });
  EXPECT_EQ(OwnClientRecords(), 1u);
  thread_a.Run([&] { a = dll_.State(); });
  ASSERT_NE(a, nullptr);
  thread_a.Start([&] { StoreAndReadBack(a.get(), "a2", 40, &failure_a); });
  thread_b.Wait();
  EXPECT_EQ(failure_b, "");

  // B goes while the new A works, which then still works alone.
  thread_b.Run([&] { b.reset(); });
  thread_a.Wait();
  EXPECT_EQ(failure_a, "");
  thread_a.Run([&] { StoreAndReadBack(a.get(), "a3", 10, &failure_a); });
  EXPECT_EQ(failure_a, "");
  EXPECT_EQ(OwnClientRecords(), 1u);
  thread_a.Run([&] { a.reset(); });
  EXPECT_EQ(OwnClientRecords(), 0u);
}

// Without a service node every request reaches no one: each operation, the
// awaited ones too, returns 0 at once instead of waiting out its time-out.
TEST(DllWithoutService, StartsAndFailsEveryOperationAtOnce) {
  ClientDll dll;
  ASSERT_TRUE(dll.Loaded());
  const ClientDll::StateClient client = dll.State();
  ASSERT_NE(client, nullptr);
  const DWORD start = GetTickCount();
  EXPECT_EQ(client->IsServerAlive(), 0);
  EXPECT_EQ(client->SetLoginState2("a", "b", 1, 2, 3, "t"), 0);
  EXPECT_EQ(client->DelLoginState2("a", "b", 1), 0);
  EntryBuffers buffers(100);
  unsigned int count = 100, size = 260;
  EXPECT_EQ(client->GetAccountList2(0, buffers.pt.data(), buffers.id.data(), &count, &size), 0);
  unsigned int value = 0, text_size = 80;
  char data[1024] = {}, text[80] = {};
  EXPECT_EQ(client->GetLoginState3("a", "b", &value, data, text, &text_size), 0);
  EXPECT_EQ(client->GetClientVKey("a", "b", &value, data, text, &text_size), 0);
  EXPECT_EQ(client->SetGameInfo(1, 2, 3, 4, "a", "b"), 0);
  EXPECT_EQ(client->SetWindowGameInfo(1, 2, 3, 1), 0);
  EXPECT_EQ(client->UpdateWindowGameHandle(1), 0);
  EXPECT_EQ(client->UpdateGameInfo(1, 2), 0);
  EXPECT_LT(GetTickCount() - start, 1000u);
}

// LumenClient with its port: the handle value of its node's receiver window.
class PortedLumenClient : public LumenClient {
 public:
  uint32_t Port() const { return Proxy() != nullptr ? Proxy()->BaseData().port : 0; }
};

// LumenClient itself, for its log lines and the answers it frees.
class DirectServiceTest : public ::testing::Test {
 protected:
  void Start(const std::vector<std::wstring>& arguments) {
    service_.reset(new StateServiceProcess(arguments, StateServiceProcess::kOwnJournal));
    ASSERT_TRUE(service_->WaitReady());
    ASSERT_EQ(client_.StartUp(), 1);
  }
  void TearDown() override {
    client_.ShutDown();
    if (service_) {
      EXPECT_TRUE(service_->Stop());
    }
  }
  // Runs the thread's own message loop for a while, as a game does.
  static void PumpMessages(DWORD ms) {
    const DWORD start = GetTickCount();
    MSG message;
    while (GetTickCount() - start < ms) {
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      Sleep(5);
    }
  }

  std::unique_ptr<StateServiceProcess> service_;
  PortedLumenClient client_;
  char text_[80] = {};
  char data_[1024] = {};
};

// The debug line of an answer received under `command` and `sequence`.
std::string ReceivedLine(uint32_t command, uint32_t sequence) {
  return "[!LU-LC-ORM!] command: " + std::to_string(command) +
         ", sequence: " + std::to_string(sequence) + ", is response: true\n";
}

TEST_F(DirectServiceTest, AnUnansweredCommandEndsInItsWaitTimeoutLineAfterItsTimeOut) {
  Start({L"--no-answer", L"0x20001023", L"--no-answer", L"0x20001019"});
  TraceCapture cap;
  DWORD start = GetTickCount();
  EXPECT_EQ(client_.SetLoginState2("a", "b", 1, 2, 3, "t"), 0);
  DWORD elapsed = GetTickCount() - start;
  EXPECT_GE(elapsed, 190u);
  EXPECT_LT(elapsed, 5000u);
  EXPECT_TRUE(HasLine(cap, "Warning", "LumenClient::SetLoginState2",
                      "[!LU-LC-SLS2!] Wait timeout.\n"));
  EXPECT_EQ(JournalLinesOf(service_->Journal(), kCmdSetLoginState2).size(), 1u);

  // The list's second exchange goes unanswered: the first step's output stays.
  EntryBuffers buffers(100);
  unsigned int count = 100, size = 300;
  start = GetTickCount();
  EXPECT_EQ(client_.GetAccountEntries2(0, buffers.pt.data(), buffers.id.data(), &count, &size), 0);
  elapsed = GetTickCount() - start;
  EXPECT_GE(elapsed, 490u);
  EXPECT_TRUE(HasLine(cap, "Warning", "LumenClient::GetAccountEntries2",
                      "[!LU-LC-GAE2!] Wait2 timeout.\n"));
  // The unanswered set was still stored: one account, its Id entry filled.
  EXPECT_EQ(count, 1u);
  EXPECT_EQ(size, 260u);
  EXPECT_STREQ(buffers.id[0], "a");
  EXPECT_EQ(buffers.pt[0][0], 'x');
}

TEST_F(DirectServiceTest, ALateAnswerUnderAnEarlierSequenceNeverSatisfiesAWait) {
  // Each answer comes 300 ms after its request; SetLoginState2 waits 200 ms.
  Start({L"--delay", L"300"});
  TraceCapture cap(kTraceDebug);
  EXPECT_EQ(client_.SetLoginState2("a", "b", 1, 2, 3, "t"), 0);
  EXPECT_EQ(client_.SetLoginState2("a", "b", 1, 2, 3, "t"), 0);
  // The first answer (same command) arrived during the second wait, yet both
  // ended in their time-outs.
  const std::vector<std::string> journal = service_->Journal();
  ASSERT_EQ(journal.size(), 2u);
  const unsigned first = std::stoul(journal[0].substr(journal[0].find(" seq=") + 5));
  EXPECT_TRUE(cap.Has(ReceivedLine(kCmdSetLoginState2, first)));
  std::vector<std::string> timeouts;
  for (const std::string& m : cap.Messages()) {
    if (m == "[!LU-LC-SLS2!] Wait timeout.\n") timeouts.push_back(m);
  }
  EXPECT_EQ(timeouts.size(), 2u);
  // Late answers are freed on arrival: nothing waits in the queue.
}

TEST_F(DirectServiceTest, AWrongSequenceFirstIsDroppedAndTheRightAnswerTaken) {
  Start({L"--wrong-sequence-first", L"--answer-twice"});
  ASSERT_EQ(client_.SetLoginState2("a", "b", 5, 6, 7, "text"), 1);
  TraceCapture cap(kTraceDebug);
  unsigned int value = 0, size = 80;
  ASSERT_EQ(client_.GetLoginState3("a", "b", &value, data_, text_, &size), 1);
  EXPECT_EQ(value, 5u);
  EXPECT_STREQ(text_, "text");
  const std::vector<std::string> lines = JournalLinesOf(service_->Journal(), kCmdGetLoginState3);
  ASSERT_EQ(lines.size(), 1u);
  const unsigned sequence = std::stoul(lines[0].substr(lines[0].find(" seq=") + 5));
  EXPECT_TRUE(cap.Has(ReceivedLine(kCmdGetLoginState3, sequence + 0x80000000u)));
  // Wrong copies and second answers are freed, not leaked.
  Sleep(100);
  PumpMessages(300);
}

TEST_F(DirectServiceTest, AnswersNobodyWaitsForAreFreedAndTheWindowsGoneDropsThem) {
  Start({L"--delay", L"200"});
  EXPECT_EQ(client_.SetGameInfo(1, 2, 3, 4, "a", "b"), 1);
  EXPECT_EQ(client_.SetWindowGameInfo(1, 2, 3, 1), 1);
  PumpMessages(600);
  // After ShutDown has destroyed the window, answers still on their way
  // are dropped rather than posted anywhere else.
  EXPECT_EQ(client_.SetGameInfo(1, 2, 3, 4, "a", "b"), 1);
  client_.ShutDown();
  PumpMessages(400);
  MSG message;
  EXPECT_FALSE(PeekMessageW(&message, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
}

// This thread runs no message loop of its own: only the waits read its queue.
// Answers that no wait will claim must not pile up there.
TEST_F(DirectServiceTest, AHundredThousandUnclaimedAnswersLeaveMemoryAndCallTimesFlat) {
  Start({});
  ExpectMemoryAndCallTimesFlatAcross(
      [&] {
        // GetLoginState3 answers (1136 bytes each) under numbers nobody
        // awaits, from other processes, as WM_COPYDATA frames to the node's
        // window; several at once, as a cross-process send takes its time
        // under Wine.
        AnswerForgerHelperProcess forgers[8];
        for (AnswerForgerHelperProcess& forger : forgers) {
          ASSERT_TRUE(
              forger.Start("state", client_.Port(), kCmdGetLoginState3, 0x40000000u, 12500, 1));
        }
        for (AnswerForgerHelperProcess& forger : forgers) EXPECT_EQ(forger.Finish(), 12500);
      },
      [&] { return client_.SetLoginState2("a", "b", 1, 2, 3, "t"); });
}

// A local process sends answers under small numbers, where a counter that
// starts at 1 would be, while the client asks every 5 ms: every result is
// what the service holds.
TEST_F(DirectServiceTest, ForgedAnswersUnderSmallNumbersAreNeverTakenForTheServices) {
  Start({});
  ASSERT_EQ(client_.SetLoginState2("ann", "b", 7, 8, 9, "true text"), 1);
  // Several at once, each over the numbers from 1 to 1000 again and again.
  AnswerForgerHelperProcess forgers[4];
  for (AnswerForgerHelperProcess& forger : forgers) {
    ASSERT_TRUE(forger.Start("state", client_.Port(), kCmdGetLoginState3, 1, 1000, 0));
  }
  const PollCounts counts = PollEvery5Ms(2000, [&](bool* right) {
    unsigned int value = 0, size = 80;
    const int result = client_.GetLoginState3("ann", "b", &value, data_, text_, &size);
    *right = value == 7 && std::string(text_) == "true text";
    return result;
  });
  for (AnswerForgerHelperProcess& forger : forgers) EXPECT_GT(forger.Finish(), 1000);
  EXPECT_EQ(counts.wrong, 0) << counts.calls;
  EXPECT_EQ(counts.failed, 0) << counts.calls;
  EXPECT_GT(counts.calls, 50);
}

TEST_F(DirectServiceTest, AServiceThatAnswersTwiceLeavesNothingBehind) {
  Start({L"--answer-twice"});
  const size_t memory_before = CommittedBytes();
  EntryBuffers buffers(100);
  for (int i = 0; i < 200; ++i) {
    unsigned int count = 100, size = 260;
    ASSERT_EQ(client_.GetAccountEntries2(0, buffers.pt.data(), buffers.id.data(), &count, &size),
              1) << i;
  }
  // The second copy of each answer (13 KB for a list) is freed on arrival;
  // at most the last one may still be on its way through the queue.
  Sleep(100);
  const long long grown = static_cast<long long>(CommittedBytes()) -
                          static_cast<long long>(memory_before);
  EXPECT_LT(grown, 2ll << 20) << grown;
}

}  // namespace

}  // namespace orv
