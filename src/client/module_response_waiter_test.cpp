// The wait for one answer on the calling thread: matching, parking answers of
// other requests, nesting, the quit request and the time-out.
#include "client/module_response_waiter.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <thread>

#include "client/answer_window.h"
#include "client/direct_answer_source.h"
#include "csnet/direct_message_sink.h"
#include "client/posted_answers.h"
#include "message/command_table.h"
#include "message/record_text.h"
#include "support/foreign_thread_call.h"
#include "support/trace_capture.h"

namespace orv {

namespace {

using Request = CommandTraits<kCmdGetLoginState3>::Request;
using Answer = CommandTraits<kCmdGetLoginState3>::Response;

// An answer to `request` whose text names it.
Answer* AnswerTo(const INMessage& request, const char* text) {
  Answer* answer = new Answer(request, 0);
  PutByteText(answer->GetPayload().Text, text);
  answer->GetPayload().Value = request.GetSequence();
  return answer;
}

// The answer objects that are queued for `window`, taken out of the queue.
std::vector<INMessage*> TakeQueuedAnswers(HWND window) {
  std::vector<INMessage*> out;
  MSG message;
  while (PeekMessageW(&message, window, AnswerWindow::kAnswerMessage,
                      AnswerWindow::kAnswerMessage, PM_REMOVE)) {
    out.push_back(PostedAnswers::Take(message.wParam));
  }
  return out;
}

class WaiterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(window_.Create(L"LumenClientWnd"), nullptr);
    waiter_.InitialMsgWnd(window_.Get(), AnswerWindow::kAnswerMessage);
  }
  void Post(INMessage* answer) { ASSERT_TRUE(window_.Post(answer)); }

  AnswerWindow window_;
  ModuleResponseWaiter waiter_;
};

TEST_F(WaiterTest, TakesTheMatchingAnswerEvenWithATimeOutOfZero) {
  Request request;
  Post(AnswerTo(request, "hello"));
  Answer answer;
  TraceCapture cap(kTraceDebug);
  EXPECT_TRUE(waiter_.WaitResponse(&request, &answer, 0));
  EXPECT_EQ(GetByteText(answer.GetPayload().Text), "hello");
  EXPECT_EQ(answer.GetSequence(), request.GetSequence());
  EXPECT_EQ(answer.GetCommand(), kCmdGetLoginState3);
  EXPECT_EQ(PostedAnswers::InFlight(), 0u);
  // The line prints both numbers with %d: a sequence number above 2^31 - 1
  // shows as negative.
  const std::string entry = "WaitResponse " + std::to_string(static_cast<int>(kCmdGetLoginState3)) +
                            " " + std::to_string(static_cast<int>(request.GetSequence())) +
                            " count 1\n";
  EXPECT_TRUE(cap.Has(entry));
  EXPECT_TRUE(cap.Has("WaitResponse count 0\n"));
  EXPECT_EQ(ModuleResponseWaiter::WaitCount.load(), 0);
}

TEST_F(WaiterTest, AnswersOfOtherAwaitedRequestsAreParkedAndQueuedAgainTheRestFreed) {
  Request earlier, request;
  CommandTraits<kCmdGetClientVKey>::Request key_request;
  // Two exchanges still in progress on this thread, as outer waits are: the
  // same command under an earlier number, and a different command.
  const ModuleResponseWaiter::Awaiting outer(waiter_, earlier);
  const ModuleResponseWaiter::Awaiting other_outer(waiter_, key_request);
  INMessage* late = AnswerTo(earlier, "late");
  auto* other = new CommandTraits<kCmdGetClientVKey>::Response(key_request, 0);
  Post(late);
  // An answer whose exchange is over: nothing can ever claim it.
  Request ended;
  Post(AnswerTo(ended, "ended"));
  Post(other);
  Answer answer;
  const DWORD start = GetTickCount();
  EXPECT_FALSE(waiter_.WaitResponse(&request, &answer, 100));
  EXPECT_GE(GetTickCount() - start, 90u);
  EXPECT_EQ(GetByteText(answer.GetPayload().Text), "");
  // The awaited two are back in the queue, in the order they came; the
  // third was freed.
  EXPECT_EQ(PostedAnswers::InFlight(), 2u);
  const std::vector<INMessage*> queued = TakeQueuedAnswers(window_.Get());
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(queued[0], late);
  EXPECT_EQ(queued[1], other);
  for (INMessage* m : queued) delete m;
}

TEST_F(WaiterTest, AnExchangeCountsAsAwaitedFromBeforeItsSendUntilItsEnd) {
  Request request;
  EXPECT_FALSE(waiter_.IsAwaited(request.GetCommand(), request.GetSequence()));
  {
    const ModuleResponseWaiter::Awaiting awaiting(waiter_, request);
    EXPECT_TRUE(waiter_.IsAwaited(request.GetCommand(), request.GetSequence()));
    // Command and number both count.
    EXPECT_FALSE(waiter_.IsAwaited(kCmdGetClientVKey, request.GetSequence()));
    EXPECT_FALSE(waiter_.IsAwaited(request.GetCommand(), request.GetSequence() + 1));
    // An answer that came before the wait began is still taken.
    Post(AnswerTo(request, "early"));
    Answer answer;
    EXPECT_TRUE(waiter_.WaitResponse(&request, &answer, 1000));
    EXPECT_EQ(GetByteText(answer.GetPayload().Text), "early");
    EXPECT_TRUE(waiter_.IsAwaited(request.GetCommand(), request.GetSequence()));
  }
  EXPECT_FALSE(waiter_.IsAwaited(request.GetCommand(), request.GetSequence()));
}

TEST_F(WaiterTest, ForeignMessageValuesAreNeverTakenForAnswers) {
  Request request;
  // Anyone may post this message number; its wParam is no object of ours.
  ASSERT_TRUE(PostMessageW(window_.Get(), AnswerWindow::kAnswerMessage, 0x1234, 0));
  ASSERT_TRUE(PostMessageW(window_.Get(), AnswerWindow::kAnswerMessage,
                           reinterpret_cast<WPARAM>(&request), 0));
  Post(AnswerTo(request, "real"));
  Answer answer;
  EXPECT_TRUE(waiter_.WaitResponse(&request, &answer, 1000));
  EXPECT_EQ(GetByteText(answer.GetPayload().Text), "real");
}

int g_timer_procedure_calls = 0;

// What a forged timer message names as its procedure: counts its calls.
VOID CALLBACK CountingTimerProcedure(HWND, UINT, UINT_PTR, DWORD) { ++g_timer_procedure_calls; }

TEST_F(WaiterTest, TimerMessagesThatNameAProcedureAreNeverDispatched) {
  // Any process can post these to the window; dispatching one would call the
  // address in lParam. WM_SYSTIMER (0x0118) is the system's own timer message.
  const LPARAM procedure = reinterpret_cast<LPARAM>(&CountingTimerProcedure);
  g_timer_procedure_calls = 0;
  ASSERT_TRUE(PostMessageW(window_.Get(), WM_TIMER, 1, procedure));
  ASSERT_TRUE(PostMessageW(window_.Get(), 0x0118, 2, procedure));
  Request request;
  Answer answer;
  // They come before the answer, and once more while the wait runs out.
  Post(AnswerTo(request, "after the timers"));
  EXPECT_TRUE(waiter_.WaitResponse(&request, &answer, 1000));
  EXPECT_EQ(GetByteText(answer.GetPayload().Text), "after the timers");
  ASSERT_TRUE(PostMessageW(window_.Get(), WM_TIMER, 1, procedure));
  ASSERT_TRUE(PostMessageW(window_.Get(), 0x0118, 2, procedure));
  Request unanswered;
  const DWORD start = GetTickCount();
  EXPECT_FALSE(waiter_.WaitResponse(&unanswered, &answer, 50));
  // The waiter's own ticks (no procedure) still end the wait in time.
  EXPECT_LT(GetTickCount() - start, 2000u);
  EXPECT_EQ(g_timer_procedure_calls, 0);
}

// Runs on the waiting thread while the outer wait blocks: another thread
// sends it a message, as a window procedure of the game might start another
// operation during a wait.
struct NestedProbe {
  ModuleResponseWaiter* waiter = nullptr;
  AnswerWindow* window = nullptr;
  Request* outer = nullptr;
  int count_inside = 0;
  bool inner_result = false;
  std::string inner_text;
};

// The waiting thread, inside its wait: the helper thread sent WM_APP.
LRESULT CALLBACK NestedProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_APP) return DefWindowProcW(window, message, wparam, lparam);
  auto* probe = reinterpret_cast<NestedProbe*>(lparam);
  Request inner;
  // The outer request's answer comes first.
  probe->window->Post(AnswerTo(*probe->outer, "outer"));
  probe->window->Post(AnswerTo(inner, "inner"));
  Answer answer;
  probe->count_inside = ModuleResponseWaiter::WaitCount.load();
  probe->inner_result = probe->waiter->WaitResponse(&inner, &answer, 1000);
  probe->inner_text = GetByteText(answer.GetPayload().Text);
  return 0;
}

TEST_F(WaiterTest, ANestedWaitParksTheOuterAnswerAndTheOuterWaitThenTakesIt) {
  WNDCLASSW cls = {};
  cls.lpfnWndProc = NestedProc;
  cls.lpszClassName = L"LumenNestedProbe";
  RegisterClassW(&cls);
  HWND game = CreateWindowExW(0, L"LumenNestedProbe", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(game, nullptr);

  Request outer;
  NestedProbe probe;
  probe.waiter = &waiter_;
  probe.window = &window_;
  probe.outer = &outer;
  std::thread sender([&] {
    Sleep(20);
    SendMessageW(game, WM_APP, 0, reinterpret_cast<LPARAM>(&probe));
  });
  Answer answer;
  TraceCapture cap(kTraceDebug);
  const bool outer_result = waiter_.WaitResponse(&outer, &answer, 3000);
  sender.join();
  DestroyWindow(game);

  EXPECT_EQ(probe.count_inside, 1);
  EXPECT_TRUE(probe.inner_result);
  EXPECT_EQ(probe.inner_text, "inner");
  EXPECT_TRUE(outer_result);
  EXPECT_EQ(GetByteText(answer.GetPayload().Text), "outer");
  EXPECT_TRUE(cap.Has("WaitResponse count 1\n"));
  EXPECT_TRUE(cap.Has("WaitResponse count 0\n"));
  EXPECT_EQ(PostedAnswers::InFlight(), 0u);

  // The last wait has ended: the timer no longer fires.
  Sleep(30);
  MSG message;
  EXPECT_FALSE(PeekMessageW(&message, window_.Get(), WM_TIMER, WM_TIMER, PM_REMOVE));
}

// The waiting thread, inside its wait: the helper thread sent WM_APP.
LRESULT CALLBACK QuitProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_APP) return DefWindowProcW(window, message, wparam, lparam);
  PostQuitMessage(7);  // the game closes while an operation waits
  return 0;
}

TEST_F(WaiterTest, AQuitRequestEndsTheWaitAndIsPostedAgainWithExitCodeZero) {
  WNDCLASSW cls = {};
  cls.lpfnWndProc = QuitProc;
  cls.lpszClassName = L"LumenQuitProbe";
  RegisterClassW(&cls);
  HWND game = CreateWindowExW(0, L"LumenQuitProbe", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                              nullptr, nullptr);
  ASSERT_NE(game, nullptr);
  Request request;
  std::thread quitter([&] {
    Sleep(20);
    SendMessageW(game, WM_APP, 0, 0);
  });
  Answer answer;
  const DWORD start = GetTickCount();
  EXPECT_FALSE(waiter_.WaitResponse(&request, &answer, 5000));
  quitter.join();
  EXPECT_LT(GetTickCount() - start, 4000u);
  MSG message;
  ASSERT_TRUE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 0u);
  EXPECT_FALSE(PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(ModuleResponseWaiter::WaitCount.load(), 0);
  DestroyWindow(game);
}

TEST_F(WaiterTest, ATimerStopsWithItsOwnLastWaitWhileAnotherThreadStillWaits) {
  // Another client on another thread waits longer than this one.
  HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::thread other([&] {
    AnswerWindow window;
    ModuleResponseWaiter waiter;
    waiter.InitialMsgWnd(window.Create(L"LumenClientWnd"), AnswerWindow::kAnswerMessage);
    Request request;
    Answer answer;
    SetEvent(started);
    waiter.WaitResponse(&request, &answer, 400);
  });
  WaitForSingleObject(started, 5000);
  Sleep(20);
  Request request;
  Answer answer;
  EXPECT_FALSE(waiter_.WaitResponse(&request, &answer, 50));
  EXPECT_GE(ModuleResponseWaiter::WaitCount.load(), 1);  // the other wait goes on
  Sleep(30);
  MSG message;
  EXPECT_FALSE(PeekMessageW(&message, window_.Get(), WM_TIMER, WM_TIMER, PM_REMOVE));
  other.join();
  CloseHandle(started);
  EXPECT_EQ(ModuleResponseWaiter::WaitCount.load(), 0);
}

TEST_F(WaiterTest, AWaitOnAnotherThreadThanTheWindowsEndsAtOnce) {
  // There no answer could ever arrive: its queue is not the window's.
  Request request;
  Answer answer;
  const ForeignThreadCall call =
      CallOnAnotherThread([&] { return waiter_.WaitResponse(&request, &answer, 3000) ? 1 : 0; },
                          5000);
  ASSERT_TRUE(call.returned);
  EXPECT_EQ(call.result, 0);
  EXPECT_LT(call.elapsed_ms, 1000u);
  EXPECT_TRUE(waiter_.OnOwnerThread());
  EXPECT_EQ(ModuleResponseWaiter::WaitCount.load(), 0);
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

// Nothing at all arrives, nor does any timer tick: the wait still ends at its
// time-out, and a message for another window of the thread, queued before
// the wait, neither ends it nor keeps it spinning.
TEST_F(WaiterTest, ATimeOutIsNoticedWithNothingInTheQueue) {
  HWND other = CreateWindowExW(0, L"Message", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  PostMessageW(other, WM_APP, 0, 0);
  Request request;
  Answer answer;
  const uint64_t cpu = ThreadCpuMs();
  const DWORD start = GetTickCount();
  EXPECT_FALSE(waiter_.WaitResponse(&request, &answer, 300));
  const DWORD spent = GetTickCount() - start;
  EXPECT_GE(spent, 300u);
  EXPECT_LT(spent, 2000u);
  EXPECT_LT(ThreadCpuMs() - cpu, 40u);
  MSG message;
  EXPECT_FALSE(PeekMessageW(&message, window_.Get(), WM_TIMER, WM_TIMER, PM_REMOVE));
  // The other window's message is still queued for the thread's own loop.
  EXPECT_TRUE(PeekMessageW(&message, other, WM_APP, WM_APP, PM_REMOVE));
  DestroyWindow(other);
}

// A direct source whose event is always set: it offers `offered` (when set)
// on its first read, and otherwise reads as many foreign datagrams as it may.
class FakeDirectSource : public DirectAnswerSource {
 public:
  FakeDirectSource() : event_(CreateEventW(nullptr, TRUE, TRUE, nullptr)) {}
  ~FakeDirectSource() { CloseHandle(event_); }
  HANDLE BeginDirect() override {
    ++begun;
    return event_;
  }
  int ReadDirect(DirectMessageSink* sink, int max_datagrams) override {
    if (offered != nullptr) {
      sink->OfferMessage(offered->GetData(), offered->GetSize());
      return 1;
    }
    read += max_datagrams;
    return max_datagrams;
  }
  void EndDirect() override { ++ended; }

  INMessage* offered = nullptr;
  int begun = 0, ended = 0, read = 0;

 private:
  HANDLE event_;
};

// The wait takes its own answer from the direct source, and gives the reading
// back after more foreign datagrams than any answer takes, then ends at its
// time-out through its queue alone.
TEST_F(WaiterTest, ADirectSourceGivesTheAnswerOrIsGivenUpAfterItsBudget) {
  FakeDirectSource source;
  waiter_.SetDirectSource(&source);
  Request request;
  std::unique_ptr<Answer> own(AnswerTo(request, "direct"));
  source.offered = own.get();
  Answer answer;
  EXPECT_TRUE(waiter_.WaitResponse(&request, &answer, 1000));
  EXPECT_EQ(GetByteText(answer.GetPayload().Text), "direct");
  EXPECT_EQ(source.begun, 1);
  EXPECT_EQ(source.ended, 1);

  source.offered = nullptr;
  Request unanswered;
  const DWORD start = GetTickCount();
  EXPECT_FALSE(waiter_.WaitResponse(&unanswered, &answer, 150));
  EXPECT_GE(GetTickCount() - start, 150u);
  EXPECT_EQ(source.read, ModuleResponseWaiter::kDirectDatagramBudget);
  EXPECT_EQ(source.begun, 2);
  EXPECT_EQ(source.ended, 2);
  waiter_.SetDirectSource(nullptr);
}

TEST(Waiter, AWindowThatIsGoneEndsTheWaitInsteadOfBlocking) {
  AnswerWindow window;
  ASSERT_NE(window.Create(L"LumenClientWnd"), nullptr);
  ModuleResponseWaiter waiter;
  waiter.InitialMsgWnd(window.Get(), AnswerWindow::kAnswerMessage);
  window.Destroy();  // the waiter keeps the old handle
  Request request;
  Answer answer;
  const DWORD start = GetTickCount();
  EXPECT_FALSE(waiter.WaitResponse(&request, &answer, 3000));
  // It ends when the retrieval fails, well before its time-out.
  EXPECT_LT(GetTickCount() - start, 2000u);
  EXPECT_EQ(ModuleResponseWaiter::WaitCount.load(), 0);
}

}  // namespace

}  // namespace orv
