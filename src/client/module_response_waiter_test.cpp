// The answer exchange: what a wait takes, leaves for others and drops, when
// it gives up, and the faults of its crossings (a time-out of 0, an answer
// that arrived before the deadline, a nested wait past its reading budget).
#include "client/module_response_waiter.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/direct_sink.h"
#include "client/answer_window.h"
#include "client/direct_source.h"
#include "message/command_table.h"
#include "message/record_text.h"
#include "support/foreign_thread_call.h"

namespace orv {

namespace {

using Request = CommandTraits<kCmdGetLoginState3>::Request;
using Answer = CommandTraits<kCmdGetLoginState3>::Response;
using Result = ModuleResponseWaiter::Result;

// The wire bytes of an answer to `request` whose text names it.
std::vector<uint8_t> AnswerTo(const INMessage& request, const char* text) {
  Answer answer(request, 0);
  PutByteText(answer.GetPayload().Text, text);
  const uint8_t* bytes = static_cast<const uint8_t*>(answer.GetData());
  return std::vector<uint8_t>(bytes, bytes + answer.GetSize());
}

bool Deliver(ModuleResponseWaiter& waiter, const std::vector<uint8_t>& bytes) {
  return waiter.Deliver("Test::OnReceiveMessage", "[!T!]", bytes.data(),
                        static_cast<uint32_t>(bytes.size()));
}

// Delivers from another thread after `delay_ms`, as a receiving thread does.
std::thread DeliverLater(ModuleResponseWaiter& waiter, std::vector<uint8_t> bytes, DWORD delay_ms) {
  return std::thread([&waiter, bytes, delay_ms] {
    Sleep(delay_ms);
    Deliver(waiter, bytes);
  });
}

// A message-only window of this thread whose procedure runs `on_app` when
// it receives WM_APP: a game's window, whose procedure a wait may run.
class GameWindow {
 public:
  explicit GameWindow(std::function<void()> on_app) : on_app_(std::move(on_app)) {
    WNDCLASSW cls = {};
    cls.lpfnWndProc = &GameWindow::Proc;
    cls.lpszClassName = L"OrvWaiterTestGame";
    RegisterClassW(&cls);
    window_ = CreateWindowExW(0, L"OrvWaiterTestGame", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              nullptr, nullptr);
    SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~GameWindow() { DestroyWindow(window_); }
  HWND Get() const { return window_; }

 private:
  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<GameWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_APP && self != nullptr) {
      self->on_app_();
      return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }
  std::function<void()> on_app_;
  HWND window_ = nullptr;
};

class WaiterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(window_.Create(L"LumenClientWnd"), nullptr);
    waiter_.InitialMsgWnd(window_.Get());
  }
  void TearDown() override { EXPECT_EQ(ModuleResponseWaiter::WaitCount.load(), 0); }

  AnswerWindow window_;
  ModuleResponseWaiter waiter_;
};

TEST_F(WaiterTest, TakesItsOwnAnswerAndDropsWhatNoExchangeAwaits) {
  Request request;
  Request other;
  Answer answer;
  // Nothing awaits yet: dropped on arrival.
  EXPECT_FALSE(Deliver(waiter_, AnswerTo(request, "early")));
  const ModuleResponseWaiter::Awaiting awaiting(waiter_, request);
  EXPECT_FALSE(Deliver(waiter_, AnswerTo(other, "not awaited")));
  Request later;  // same command, another sequence number: never matches
  EXPECT_FALSE(Deliver(waiter_, AnswerTo(later, "later")));
  ASSERT_TRUE(Deliver(waiter_, AnswerTo(request, "mine")));
  EXPECT_EQ(waiter_.Wait(&request, &answer, 1000), Result::kAnswered);
  EXPECT_EQ(GetByteText(answer.GetPayload().Text), "mine");
}

// A time-out of 0 (or 1) still gives an answer that comes within a
// millisecond or two its chance: the wait lasts one scheduler tick.
TEST_F(WaiterTest, ATimeOutOfZeroWaitsOneTickForAnAnswerOnItsWay) {
  for (const uint32_t timeout : {0u, 1u}) {
    SCOPED_TRACE(timeout);
    Request request;
    Answer answer;
    const ModuleResponseWaiter::Awaiting awaiting(waiter_, request);
    std::thread receiver = DeliverLater(waiter_, AnswerTo(request, "quick"), 2);
    EXPECT_EQ(waiter_.Wait(&request, &answer, timeout), Result::kAnswered);
    receiver.join();
    Request unanswered;
    const DWORD start = GetTickCount();
    EXPECT_EQ(waiter_.Wait(&unanswered, &answer, timeout), Result::kTimedOut);
    EXPECT_LT(GetTickCount() - start, 500u);
  }
}

// Two clients on one thread: the game's window procedure, run by the first
// client's wait, starts an exchange of the second client that outlasts the
// first one's deadline. The first answer arrived meanwhile, before that
// deadline: the first wait takes it on its last look, never reports a
// time-out.
TEST_F(WaiterTest, AnAnswerThatArrivedBeforeTheDeadlineIsNeverATimeOut) {
  AnswerWindow second_window;
  ModuleResponseWaiter second;
  second.InitialMsgWnd(second_window.Create(L"LumenClientWnd"));
  Request outer;
  std::thread receiver;
  GameWindow game([&] {
    receiver = DeliverLater(waiter_, AnswerTo(outer, "in time"), 10);
    Request inner;
    Answer answer;
    EXPECT_EQ(second.Wait(&inner, &answer, 300), Result::kTimedOut);
  });
  // The game's message reaches its procedure by a send from another thread:
  // the wait serves only its own window's queue.
  std::thread sender([&] {
    Sleep(5);
    SendMessageW(game.Get(), WM_APP, 0, 0);
  });
  Answer answer;
  EXPECT_EQ(waiter_.Wait(&outer, &answer, 100), Result::kAnswered);
  EXPECT_EQ(GetByteText(answer.GetPayload().Text), "in time");
  sender.join();
  receiver.join();
}

// Nested waits on one thread: the outer request's answer, coming first, stays
// for the outer wait while the inner one takes its own.
TEST_F(WaiterTest, ANestedWaitLeavesTheOuterAnswerForTheOuterWait) {
  Request outer;
  std::string inner_text;
  GameWindow game([&] {
    Request inner;
    Deliver(waiter_, AnswerTo(outer, "outer"));
    std::thread receiver = DeliverLater(waiter_, AnswerTo(inner, "inner"), 20);
    Answer answer;
    EXPECT_EQ(ModuleResponseWaiter::WaitCount.load(), 1);
    EXPECT_EQ(waiter_.Wait(&inner, &answer, 1000), Result::kAnswered);
    inner_text = GetByteText(answer.GetPayload().Text);
    receiver.join();
  });
  std::thread sender([&] {
    Sleep(20);
    SendMessageW(game.Get(), WM_APP, 0, 0);
  });
  Answer answer;
  EXPECT_EQ(waiter_.Wait(&outer, &answer, 2000), Result::kAnswered);
  EXPECT_EQ(GetByteText(answer.GetPayload().Text), "outer");
  EXPECT_EQ(inner_text, "inner");
  sender.join();
}

// A direct source whose event is always set and which reads a flood of
// foreign datagrams, until the reading is given back.
class FloodingSource : public DirectSource {
 public:
  FloodingSource() : event_(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}
  ~FloodingSource() { CloseHandle(event_); }
  HANDLE BeginDirect() override {
    ++depth;
    return given_back ? nullptr : event_;
  }
  int ReadDirect(DirectSink* sink, int max_datagrams) override {
    if (given_back) return -1;
    read += max_datagrams;
    return max_datagrams;
  }
  void GiveBack() override { given_back = true; }
  void EndDirect() override {
    if (--depth == 0) given_back = false;
  }
  int depth = 0;
  int read = 0;
  bool given_back = false;

 private:
  HANDLE event_;
};

// A nested wait that spends its reading budget on a flood gives the reading
// back for good (until the outermost wait ends): its own answer, which the
// receiving thread then reads, reaches it through the slot.
TEST_F(WaiterTest, ANestedWaitPastItsBudgetStillReceivesItsOwnAnswer) {
  FloodingSource source;
  waiter_.InitialMsgWnd(window_.Get(), &source);
  Request outer;
  Result inner_result = Result::kTimedOut;
  GameWindow game([&] {
    Request inner;
    std::thread receiver = DeliverLater(waiter_, AnswerTo(inner, "inner"), 50);
    Answer answer;
    inner_result = waiter_.Wait(&inner, &answer, 1000);
    receiver.join();
  });
  std::thread sender([&] {
    Sleep(20);
    SendMessageW(game.Get(), WM_APP, 0, 0);
  });
  Answer answer;
  EXPECT_EQ(waiter_.Wait(&outer, &answer, 300), Result::kTimedOut);
  sender.join();
  EXPECT_EQ(inner_result, Result::kAnswered);
  EXPECT_GE(source.read, ModuleResponseWaiter::kDirectDatagramBudget);
  EXPECT_EQ(source.depth, 0);
}

TEST_F(WaiterTest, TimerMessagesThatNameAProcedureAreNeverDispatched) {
  static int calls = 0;
  struct Procedure {
    static void CALLBACK Count(HWND, UINT, UINT_PTR, DWORD) { ++calls; }
  };
  const LPARAM procedure = reinterpret_cast<LPARAM>(&Procedure::Count);
  // Any process can post these to the window; dispatching one would call the
  // address in lParam. WM_SYSTIMER (0x0118) is the system's own timer message.
  ASSERT_TRUE(PostMessageW(window_.Get(), WM_TIMER, 1, procedure));
  ASSERT_TRUE(PostMessageW(window_.Get(), 0x0118, 2, procedure));
  Request request;
  Answer answer;
  EXPECT_EQ(waiter_.Wait(&request, &answer, 100), Result::kTimedOut);
  EXPECT_EQ(calls, 0);
}

TEST_F(WaiterTest, AQuitRequestEndsTheWaitAndIsPostedAgainWithExitCodeZero) {
  Request request;
  Answer answer;
  PostQuitMessage(3);
  EXPECT_EQ(waiter_.Wait(&request, &answer, 5000), Result::kQuit);
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 0u);
  EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

// The same for WM_QUIT posted to the thread by another one.
TEST_F(WaiterTest, AQuitPostedToTheThreadEndsTheWaitToo) {
  Request request;
  Answer answer;
  const DWORD self = GetCurrentThreadId();
  std::thread poster([self] {
    Sleep(30);
    PostThreadMessageW(self, WM_QUIT, 7, 0);
  });
  const DWORD start = GetTickCount();
  EXPECT_EQ(waiter_.Wait(&request, &answer, 5000), Result::kQuit);
  EXPECT_LT(GetTickCount() - start, 2000u);
  poster.join();
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 0u);
}

TEST_F(WaiterTest, AWaitOnAnotherThreadThanTheWindowsEndsAtOnce) {
  Request request;
  Answer answer;
  const ForeignThreadCall call = CallOnAnotherThread(
      [&] { return static_cast<int>(waiter_.Wait(&request, &answer, 3000)); }, 5000);
  ASSERT_TRUE(call.returned);
  EXPECT_EQ(call.result, static_cast<int>(Result::kWrongThread));
  EXPECT_LT(call.elapsed_ms, 1000u);
}

// Abort from another thread or from a procedure the wait runs: the wait in
// progress ends at once, and every later one too.
TEST_F(WaiterTest, AbortEndsTheWaitInProgressAndEveryLaterOne) {
  Request request;
  Answer answer;
  std::thread releaser([&] {
    Sleep(30);
    waiter_.Abort();
  });
  const DWORD start = GetTickCount();
  EXPECT_EQ(waiter_.Wait(&request, &answer, 5000), Result::kAborted);
  EXPECT_LT(GetTickCount() - start, 2000u);
  releaser.join();
  EXPECT_EQ(waiter_.Wait(&request, &answer, 5000), Result::kAborted);
}

// A watched process (the service behind the request) that ends ends the
// wait; an answer already in the slot still wins.
TEST_F(WaiterTest, AWatchedProcessThatEndsEndsTheWait) {
  HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  Request request;
  Answer answer;
  std::thread ender([&] {
    Sleep(30);
    SetEvent(ended);
  });
  const DWORD start = GetTickCount();
  EXPECT_EQ(waiter_.Wait(&request, &answer, 5000, {{ended}, nullptr}), Result::kServiceGone);
  EXPECT_LT(GetTickCount() - start, 2000u);
  ender.join();
  Request answered;
  const ModuleResponseWaiter::Awaiting awaiting(waiter_, answered);
  ASSERT_TRUE(Deliver(waiter_, AnswerTo(answered, "first")));
  EXPECT_EQ(waiter_.Wait(&answered, &answer, 5000, {{ended}, nullptr}), Result::kAnswered);
  CloseHandle(ended);
}

// A service whose processes are not known is asked now and then whether it
// is still there; once it is not, the wait ends.
TEST_F(WaiterTest, AServiceThatIsNoLongerThereEndsTheWait) {
  std::atomic<bool> there{true};
  int asked = 0;
  const ModuleResponseWaiter::ServiceWatch watch{{}, [&] {
                                                   ++asked;
                                                   return there.load();
                                                 }};
  Request request;
  Answer answer;
  std::thread gone([&] {
    Sleep(180);
    there = false;
  });
  const DWORD start = GetTickCount();
  EXPECT_EQ(waiter_.Wait(&request, &answer, 5000, watch), Result::kServiceGone);
  const DWORD spent = GetTickCount() - start;
  gone.join();
  EXPECT_GE(spent, 150u);
  EXPECT_LT(spent, 180u + 4 * ModuleResponseWaiter::kProbeMs);
  EXPECT_GE(asked, 3);
}

// The CPU time this thread has used, in ms.
uint64_t ThreadCpuMs() {
  FILETIME created, exited, kernel, user;
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  const auto ms = [](const FILETIME& t) {
    return ((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000;
  };
  return ms(kernel) + ms(user);
}

// Nothing at all arrives: the wait ends at its time-out, and a message for
// another window of the thread, queued before the wait, neither ends it nor
// keeps it spinning, and stays for the thread's own loop.
TEST_F(WaiterTest, ATimeOutIsNoticedWithNothingInTheQueue) {
  HWND other =
      CreateWindowExW(0, L"Message", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  PostMessageW(other, WM_APP, 0, 0);
  Request request;
  Answer answer;
  const uint64_t cpu = ThreadCpuMs();
  const DWORD start = GetTickCount();
  EXPECT_EQ(waiter_.Wait(&request, &answer, 300), Result::kTimedOut);
  const DWORD spent = GetTickCount() - start;
  EXPECT_GE(spent, 300u);
  EXPECT_LT(spent, 2000u);
  EXPECT_LT(ThreadCpuMs() - cpu, 40u);
  MSG message;
  EXPECT_TRUE(PeekMessageW(&message, other, WM_APP, WM_APP, PM_REMOVE));
  DestroyWindow(other);
}

// After ShutDown destroyed the window a wait still ends by its time-out.
TEST(Waiter, AWindowThatIsGoneStillEndsByItsTimeOut) {
  AnswerWindow window;
  ModuleResponseWaiter waiter;
  waiter.InitialMsgWnd(window.Create(L"LumenClientWnd"));
  window.Destroy();
  Request request;
  Answer answer;
  const DWORD start = GetTickCount();
  EXPECT_EQ(waiter.Wait(&request, &answer, 100), Result::kTimedOut);
  EXPECT_LT(GetTickCount() - start, 2000u);
}

}  // namespace

}  // namespace orv
