// What a game sees when a call fails, through the real DLL against the
// reference service: every 0 carries its reason in the thread's last error,
// one row of the header's error table each, for both interfaces; and a
// client released during its own call (from a window procedure its wait
// runs, or from another thread) ends that call with ERROR_OPERATION_ABORTED
// and is freed only afterwards.
#include <windows.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "orvlumenclient.h"
#include "support/client_dll.h"
#include "support/entry_buffers.h"
#include "support/foreign_thread_call.h"
#include "support/state_service_process.h"
#include "support/web_service_helper_process.h"

namespace orv {

namespace {

// One row: a call, the result it must give and the last error after it.
struct Row {
  const char* what;
  std::function<int()> call;
  int result;
  DWORD error;
};

void ExpectRows(const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetLastError(0xDEAD);
    EXPECT_EQ(row.call(), row.result);
    EXPECT_EQ(GetLastError(), row.error);
  }
}

class FailureReasonsTest : public ::testing::Test {
 protected:
  void StartService(const std::vector<std::wstring>& arguments) {
    service_.reset(new StateServiceProcess(arguments));
    ASSERT_TRUE(service_->WaitReady());
  }
  void TearDown() override {
    if (service_) {
      EXPECT_TRUE(service_->Stop());
    }
  }

  ClientDll dll_;
  std::unique_ptr<StateServiceProcess> service_;
  char text_[80] = {};
  char data_[1024] = {};
};

TEST_F(FailureReasonsTest, EveryStateClientFailureSaysWhy) {
  // The service answers everything but the two commands named: those wait
  // out their time-outs.
  StartService({L"--no-answer", L"20001023"});
  ASSERT_TRUE(dll_.Loaded());
  auto client = dll_.State();
  ASSERT_NE(client, nullptr);
  unsigned int value = 0, size = 80, small = 79, count = 100, entry = 260;
  EntryBuffers buffers(100);
  IOrvStateClient* c = client.get();
  ExpectRows({
      {"success", [&] { return c->GetLoginState3("a", "b", &value, data_, text_, &size); }, 1,
       ERROR_SUCCESS},
      {"a size query", [&] { return c->GetLoginState3("a", "b", &value, data_, nullptr, &size); },
       1, ERROR_SUCCESS},
      {"null name", [&] { return c->GetLoginState3(nullptr, "b", &value, data_, text_, &size); }, 0,
       ERROR_INVALID_PARAMETER},
      {"null size", [&] { return c->GetLoginState2("a", "b", text_, nullptr); }, 0,
       ERROR_INVALID_PARAMETER},
      {"a name of 65 units",
       [&] { return c->DelLoginState2(std::string(65, 'n').c_str(), "b", 0); }, 0,
       ERROR_INVALID_PARAMETER},
      {"lone continuation byte",
       [&] { return c->GetLoginState3("\x80", "b", &value, data_, text_, &size); }, 0,
       ERROR_NO_UNICODE_TRANSLATION},
      {"byte 0xff", [&] { return c->SetGameInfo(1, 2, 3, 4, "a", "\xff"); }, 0,
       ERROR_NO_UNICODE_TRANSLATION},
      {"overlong slash", [&] { return c->DelLoginState2("\xc0\xaf", "b", 0); }, 0,
       ERROR_NO_UNICODE_TRANSLATION},
      {"surrogate",
       [&] { return c->GetClientVKey("\xed\xa0\x80", "b", &value, data_, text_, &size); }, 0,
       ERROR_NO_UNICODE_TRANSLATION},
      {"cut short", [&] { return c->SetLoginState2("a", "\xe2\x82", 1, 2, 3, "t"); }, 0,
       ERROR_NO_UNICODE_TRANSLATION},
      {"U+FFFD written out is a name",
       [&] { return c->GetLoginState3("\xef\xbf\xbd", "b", &value, data_, text_, &size); }, 1,
       ERROR_SUCCESS},
      {"text buffer of 79",
       [&] { return c->GetLoginState3("a", "b", &value, data_, text_, &small); }, 0,
       ERROR_INSUFFICIENT_BUFFER},
      {"list buffers of 259",
       [&] {
         unsigned int short_entry = 259;
         return c->GetAccountList2(0, buffers.pt.data(), buffers.id.data(), &count, &short_entry);
       },
       0, ERROR_INSUFFICIENT_BUFFER},
      {"the list",
       [&] { return c->GetAccountList2(0, buffers.pt.data(), buffers.id.data(), &count, &entry); },
       1, ERROR_SUCCESS},
      {"no answer in time", [&] { return c->SetLoginState2("a", "b", 1, 2, 3, "t"); }, 0,
       ERROR_TIMEOUT},
      {"an awaited call on another thread",
       [&] {
         // The other thread's last error, carried over to this one.
         SetLastError(static_cast<DWORD>(CallOnAnotherThread(
                                             [&] {
                                               return c->GetLoginState3("a", "b", &value, data_,
                                                                        text_, &size) == 0
                                                          ? static_cast<int>(GetLastError())
                                                          : -1;
                                             },
                                             5000)
                                             .result));
         return 0;
       },
       0, ERROR_INVALID_THREAD_ID},
  });
  EXPECT_TRUE(service_->Stop());
  service_.reset();
  ExpectRows(
      {{"no service runs", [&] { return c->IsServerAlive(); }, 0, ERROR_SERVICE_NOT_ACTIVE}});
}

TEST_F(FailureReasonsTest, EveryWebClientFailureSaysWhy) {
  WebServiceHelperProcess service;
  ASSERT_TRUE(service.Start("GROUPQUICK200", {"accounts=150"}));
  ASSERT_TRUE(dll_.Loaded());
  auto client = dll_.Web();
  ASSERT_NE(client, nullptr);
  IOrvWebStateClient* c = client.get();
  unsigned int value = 0, size = 80, small = 79, count = 100, entry = 260;
  EntryBuffers buffers(100);
  char opaque = 0;
  ExpectRows({
      {"success", [&] { return c->GetLoginState("who", &value, data_, text_, &size); }, 1,
       ERROR_SUCCESS},
      {"a time-out of 0 against a service that answers at once",
       [&] { return c->GetClientVKey("who", &value, data_, text_, &size, 0); }, 1, ERROR_SUCCESS},
      {"null name", [&] { return c->GetLoginState(nullptr, &value, data_, text_, &size); }, 0,
       ERROR_INVALID_PARAMETER},
      {"byte 0xfe", [&] { return c->SetLoginState("\xfe", "b", 1, 2, 3, "t"); }, 0,
       ERROR_NO_UNICODE_TRANSLATION},
      {"lone continuation byte",
       [&] { return c->GetLoginState("\x80", &value, data_, text_, &size); }, 0,
       ERROR_NO_UNICODE_TRANSLATION},
      {"text buffer of 79", [&] { return c->GetLoginState("who", &value, data_, text_, &small); },
       0, ERROR_INSUFFICIENT_BUFFER},
      {"150 accounts do not fit the record",
       [&] { return c->GetAccountList(buffers.pt.data(), buffers.id.data(), &count, &entry); }, 0,
       ERROR_INVALID_DATA},
      {"not offered", [&] { return c->SetGameInfo(1, 2, &opaque, &opaque); }, 0,
       ERROR_NOT_SUPPORTED},
      {"not offered, null", [&] { return c->NotifyTicketExpired(nullptr, &opaque); }, 0,
       ERROR_INVALID_PARAMETER},
  });
}

// A window of the game whose procedure runs `on_message` for WM_APP.
class GameWindow {
 public:
  explicit GameWindow(std::function<void()> on_message) : on_message_(std::move(on_message)) {
    WNDCLASSW cls = {};
    cls.lpfnWndProc = &GameWindow::Proc;
    cls.lpszClassName = L"OrvFailureReasonsGame";
    RegisterClassW(&cls);
    window_ = CreateWindowExW(0, cls.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              nullptr, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~GameWindow() { DestroyWindow(window_); }
  // Another thread sends WM_APP after `delay_ms`, as a game's subsystem would.
  std::thread SendLater(DWORD delay_ms) {
    return std::thread([this, delay_ms] {
      Sleep(delay_ms);
      SendMessageW(window_, WM_APP, 0, 0);
    });
  }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<GameWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_APP && self != nullptr) {
      self->on_message_();
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }
  std::function<void()> on_message_;
  HWND window_ = nullptr;
};

// Freed memory is reused at once: blocks of every size a client object may
// have, filled, so that a use after the free reads garbage and crashes.
void ReuseFreedMemory(std::vector<std::unique_ptr<char[]>>* blocks) {
  for (size_t bytes = 16; bytes <= 65536; bytes += bytes / 4 + 8) {
    for (int i = 0; i < 8; ++i) {
      blocks->emplace_back(new char[bytes]);
      std::memset(blocks->back().get(), 0xCD, bytes);
    }
  }
}

// `call` waits while `release` frees its client 50 ms into it: from a game
// window's handler (another thread sends it a message, which the wait
// delivers) or from another thread; the freed memory is reused at once. The
// call ends with 0 and ERROR_OPERATION_ABORTED, long before its time-out.
void ExpectReleaseDuringTheCallAborts(bool from_another_thread,
                                      const std::function<void()>& release,
                                      const std::function<int()>& call) {
  std::vector<std::unique_ptr<char[]>> blocks;
  const auto release_and_reuse = [&] {
    release();
    ReuseFreedMemory(&blocks);
  };
  GameWindow game(release_and_reuse);
  std::thread releaser = from_another_thread ? std::thread([&] {
    Sleep(50);
    release_and_reuse();
  })
                                             : game.SendLater(50);
  const DWORD start = GetTickCount();
  EXPECT_EQ(call(), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  EXPECT_LT(GetTickCount() - start, 5000u);
  releaser.join();
  ReuseFreedMemory(&blocks);
}

TEST_F(FailureReasonsTest, ReleasedDuringItsOwnCallTheCallEndsAbortedAndNothingCrashes) {
  StartService({L"--no-answer", L"20001029", L"--no-answer", L"20011"});
  ASSERT_TRUE(dll_.Loaded());
  unsigned int value = 0, size = 80;
  for (const bool from_another_thread : {false, true}) {
    SCOPED_TRACE(from_another_thread ? "released on another thread" : "released in a handler");
    IOrvStateClient* state = dll_.State().release();
    ASSERT_NE(state, nullptr);
    ExpectReleaseDuringTheCallAborts(
        from_another_thread, [&] { dll_.ReleaseState(state); },
        [&] { return state->GetLoginState3("a", "b", &value, data_, text_, &size); });
    IOrvWebStateClient* web = dll_.Web().release();
    ASSERT_NE(web, nullptr);
    ExpectReleaseDuringTheCallAborts(
        from_another_thread, [&] { dll_.ReleaseWeb(web); },
        [&] { return web->GetClientVKey("a", &value, data_, text_, &size, 20000); });
  }
  // The service still serves a new client afterwards.
  auto again = dll_.State();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->SetLoginState2("a", "b", 1, 2, 3, "t"), 1);
}

// The service killed while a call waits for it: the call ends soon after,
// with ERROR_SERVICE_NOT_ACTIVE, as does every later call while none runs;
// a service started again is used by the same clients' next calls.
TEST_F(FailureReasonsTest, AServiceKilledDuringACallEndsItAndTheNextOneFindsItsSuccessor) {
  StartService({L"--no-answer", L"20001029", L"--no-answer", L"20011"});
  ASSERT_TRUE(dll_.Loaded());
  auto state = dll_.State();
  auto web = dll_.Web();
  ASSERT_NE(state, nullptr);
  ASSERT_NE(web, nullptr);
  unsigned int value = 0, size = 80;
  ASSERT_EQ(state->SetLoginState2("a", "b", 1, 2, 3, "t"), 1);
  ASSERT_EQ(web->SetLoginState("a", "a", 1, 2, 3, "t"), 1);
  ASSERT_EQ(web->GetLoginState("a", &value, data_, text_, &size), 1);

  struct Case {
    const char* what;
    std::function<int()> call;
  };
  const Case cases[] = {
      {"state GetLoginState3",
       [&] { return state->GetLoginState3("a", "b", &value, data_, text_, &size); }},
      {"web GetClientVKey(20000)",
       [&] { return web->GetClientVKey("a", &value, data_, text_, &size, 20000); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!service_) StartService({L"--no-answer", L"20001029", L"--no-answer", L"20011"});
    ASSERT_EQ(state->SetLoginState2("a", "b", 1, 2, 3, "t"), 1);
    // The web client learns which process holds a new port in the
    // background; until it knows, its wait asks whether the port is still
    // held. Either way the call ends soon after the kill.
    ASSERT_EQ(web->SetLoginState("a", "a", 1, 2, 3, "t"), 1);
    DWORD killed_at = 0;
    std::thread killer([&] {
      Sleep(200);
      killed_at = GetTickCount();
      service_->Kill();
    });
    EXPECT_EQ(c.call(), 0);
    const DWORD ended_at = GetTickCount();
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
    killer.join();
    std::printf("%s ended %lu ms after the kill\n", c.what,
                static_cast<unsigned long>(ended_at - killed_at));
    // Well below the call's own time-out (typically under 60 ms: the
    // process's end takes Wine a few milliseconds to show, the port's probe
    // comes every 50 ms); generous for a loaded machine.
    EXPECT_LT(ended_at - killed_at, 2000u);
    service_.reset();
    // While none runs, every call fails at once.
    const DWORD start = GetTickCount();
    EXPECT_EQ(state->GetLoginState3("a", "b", &value, data_, text_, &size), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
    EXPECT_EQ(state->SetGameInfo(1, 2, 3, 4, "a", "b"), 0);
    EXPECT_EQ(web->GetClientVKey("a", &value, data_, text_, &size, 20000), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SERVICE_NOT_ACTIVE));
    EXPECT_LT(GetTickCount() - start, 2000u);
  }
  // Started again: the same clients reach it.
  StartService({});
  EXPECT_EQ(state->SetLoginState2("a", "b", 1, 2, 3, "t"), 1);
  EXPECT_EQ(state->GetLoginState3("a", "b", &value, data_, text_, &size), 1);
  EXPECT_EQ(web->GetClientVKey("a", &value, data_, text_, &size, 5000), 1);
}

// ShutDown (slot 7) from a window procedure that the client's own wait runs:
// the wait ends at once, aborted, and the client is released as usual.
TEST_F(FailureReasonsTest, ShutDownDuringItsOwnCallEndsTheCallAborted) {
  StartService({L"--no-answer", L"20001029"});
  ASSERT_TRUE(dll_.Loaded());
  auto state = dll_.State();
  ASSERT_NE(state, nullptr);
  GameWindow game([&] { state->ShutDown(); });
  std::thread sender = game.SendLater(50);
  unsigned int value = 0, size = 80;
  const DWORD start = GetTickCount();
  EXPECT_EQ(state->GetLoginState3("a", "b", &value, data_, text_, &size), 0);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_OPERATION_ABORTED));
  EXPECT_LT(GetTickCount() - start, 5000u);
  sender.join();
  // Shut down, it sends nothing more.
  EXPECT_EQ(state->SetLoginState2("a", "b", 1, 2, 3, "t"), 0);
}

}  // namespace

}  // namespace orv
