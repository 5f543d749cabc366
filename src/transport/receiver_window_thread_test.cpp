// The receiver-window thread off the happy path, for both of its loops (the
// window-message receiver's blocking GetMessageW loop and the socket server's
// idle hook): messages that other processes post to its window, and a thread
// that comes up after Start gave up on it.
#include "transport/receiver_window_thread.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

#include "channel/message_timer.h"
#include "support/inbox.h"
#include "support/loader_lock_holder.h"
#include "support/window_poster_helper_process.h"

namespace orv {

namespace {

constexpr UINT kSysTimer = 0x0118;  // WM_SYSTIMER

// A delegate that records the caller timers and events it is handed.
class Recorder : public ReceiverWindowThread::Delegate {
 public:
  explicit Recorder(bool idle_loop) : thread(this, OptionsFor(idle_loop)) {}
  ~Recorder() { thread.Stop(); }

  static ReceiverWindowThread::Options OptionsFor(bool idle_loop) {
    ReceiverWindowThread::Options options;
    options.start_timeout_ms = 1000;
    options.idle_hook = idle_loop;
    options.start_ends_with_thread = idle_loop;
    options.keep_class_procedure = !idle_loop;
    options.unique_window_name = !idle_loop;
    return options;
  }

  // Receiver thread.
  int OnWindowEvent(MessageBase* event) override {
    auto* timer = dynamic_cast<MessageTimer*>(event);
    const uint32_t id = timer != nullptr ? timer->TimerId() : event->EventId();
    delete event;
    events_.Add(id);
    return 7;
  }
  LRESULT OnWindowListenRequest(UINT message, uint32_t port) override {
    listen_requests.push_back({message, port});
    return 9;
  }
  LRESULT OnWindowInternalTimer(UINT_PTR, LPARAM) override { return 0; }
  void OnWindowForeignEvent(WPARAM) override { ++foreign_events; }
  void OnQueueEmpty() override {
    MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }

  // Waits (at most 10 s) until `count` events have come; returns them all.
  std::vector<uint32_t> WaitFor(size_t count) { return events_.WaitFor(count); }

  ReceiverWindowThread thread;
  std::atomic<int> foreign_events{0};
  // Receiver thread; read by the test once the thread is idle.
  std::vector<std::pair<UINT, uint32_t>> listen_requests;

 private:
  Inbox<uint32_t> events_;
};

// Any thread. What a forged timer message would make the system call.
std::atomic<int> g_forged_calls{0};
VOID CALLBACK ForgedTimerTarget(HWND, UINT, UINT_PTR, DWORD) { ++g_forged_calls; }

class ReceiverWindowThreadTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    DWORD error = 0;
    ASSERT_EQ(recorder_.thread.Start(&error), ReceiverWindowThread::StartResult::kStarted);
  }

  // Posts an own event behind whatever is queued and waits for it: what was
  // queued before has been handled then.
  std::vector<uint32_t> Drain(uint32_t marker, size_t expected_count) {
    recorder_.thread.PostEvent(new MessageTimer(marker));
    return recorder_.WaitFor(expected_count);
  }

  Recorder recorder_{GetParam()};
};

class ReceiverWindowThreadStartTest : public ::testing::TestWithParam<bool> {};

// DispatchMessage calls the address in a timer message's lParam instead of
// the window procedure; this window's timers have none, so any process could
// make the receiver thread call what it likes.
TEST_P(ReceiverWindowThreadTest, TimerMessagesWithACallbackAddressAreNeverDispatched) {
  const uintptr_t target = reinterpret_cast<uintptr_t>(&ForgedTimerTarget);
  const HWND window = recorder_.thread.Window();
  ASSERT_EQ(PostFromAnotherProcess(window, {{L"post", WM_TIMER, 1005, target},
                                            {L"post", kSysTimer, 1005, target},
                                            {L"post", WM_TIMER, 5, target},
                                            {L"post-thread", WM_TIMER, 1005, target},
                                            {L"post-thread", kSysTimer, 1005, target}}),
            0);
  EXPECT_EQ(Drain(1, 1), std::vector<uint32_t>{1});
  EXPECT_EQ(g_forged_calls, 0);
  // The window's own timers still tick.
  ASSERT_TRUE(recorder_.thread.StartTimer(2, 10));
  const std::vector<uint32_t> events = recorder_.WaitFor(2);
  recorder_.thread.StopTimer(2);
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[1], 2u);
}

// Listening is switched, and the loop ended, only by this object's own calls:
// the window (a node's published port) is reachable by every process.
TEST_P(ReceiverWindowThreadTest, ListenRequestsAndQuitMessagesOfOtherProcessesAreIgnored) {
  const HWND window = recorder_.thread.Window();
  const uintptr_t port = reinterpret_cast<uintptr_t>(window);
  ASSERT_EQ(PostFromAnotherProcess(
                window, {{L"post", ReceiverWindowThread::kRemoveListenPortMessage, port, 0},
                         {L"post", ReceiverWindowThread::kAddListenPortMessage, port, 0},
                         {L"post", ReceiverWindowThread::kRemoveListenPortMessage, port, 1},
                         {L"post", WM_QUIT, 0, 0},
                         {L"post-thread", WM_QUIT, 0, 0},
                         {L"post-thread", ReceiverWindowThread::kRemoveListenPortMessage, port, 0}}),
            0);
  // The thread is still there and took none of them.
  EXPECT_EQ(Drain(1, 1), std::vector<uint32_t>{1});
  EXPECT_TRUE(recorder_.listen_requests.empty());
  EXPECT_EQ(recorder_.thread.Window(), window);
  // Its own requests still reach the hook, with their answer.
  LRESULT answer = 0;
  ASSERT_TRUE(recorder_.thread.SendListenRequest(ReceiverWindowThread::kAddListenPortMessage, 77,
                                                 &answer));
  EXPECT_EQ(answer, 9);
  ASSERT_EQ(recorder_.listen_requests.size(), 1u);
  EXPECT_EQ(recorder_.listen_requests[0],
            std::make_pair(ReceiverWindowThread::kAddListenPortMessage, 77u));
  // And its own Stop still ends it.
  recorder_.thread.Stop();
  EXPECT_FALSE(IsWindow(window));
}

// An event sent from one thread and events posted from another: the hook
// frees each event, and the next one may take its address. Every event must
// still be handled exactly once, and none be taken for a foreign one.
TEST_P(ReceiverWindowThreadTest, SentAndPostedEventsFromTwoThreadsAreEachHandledOnce) {
  constexpr uint32_t kEach = 3000;
  std::atomic<uint32_t> sent_answers{0};
  std::thread sender([&] {
    for (uint32_t i = 0; i < kEach; ++i) {
      if (recorder_.thread.SendEvent(new MessageTimer(2 * i)) == 7) ++sent_answers;
    }
  });
  std::thread poster([&] {
    for (uint32_t i = 0; i < kEach; ++i) recorder_.thread.PostEvent(new MessageTimer(2 * i + 1));
  });
  sender.join();
  poster.join();
  std::vector<uint32_t> events = recorder_.WaitFor(2 * kEach);
  EXPECT_EQ(sent_answers, kEach);
  EXPECT_EQ(recorder_.foreign_events, 0);
  ASSERT_EQ(events.size(), 2 * kEach);
  std::vector<int> seen(2 * kEach, 0);
  for (uint32_t id : events) ++seen.at(id);
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<long>(2 * kEach));
}

// A Start that gave up on its thread (here: the loader lock was held by
// another thread, so the new thread could not even begin) leaves a thread that
// comes up later. Stop must end it, whether or not its window is there yet.
TEST_P(ReceiverWindowThreadStartTest, StopAfterAStartThatTimedOutEndsTheLateThread) {
  Recorder recorder(GetParam());
  // Stop runs on a thread of its own, so that a Stop that never returns fails
  // the test instead of hanging it; that thread exists before the loader lock
  // is taken, since no thread could start while it is held.
  ScopedHandle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ScopedHandle stopped(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  std::thread stopper([&] {
    WaitForSingleObject(go.Get(), INFINITE);
    recorder.thread.Stop();
    SetEvent(stopped.Get());
  });
  DWORD error = 0;
  {
    LoaderLockHolder loader_lock;
    ASSERT_TRUE(loader_lock.Held());
    EXPECT_EQ(recorder.thread.Start(&error), ReceiverWindowThread::StartResult::kTimedOut);
    SetEvent(go.Get());
    Sleep(200);             // Stop waits for a thread that has not begun
    loader_lock.Release();  // it comes up now
    if (WaitForSingleObject(stopped.Get(), 10000) != WAIT_OBJECT_0) {
      ADD_FAILURE() << "Stop did not end the thread that came up late";
      fflush(stdout);
      TerminateProcess(GetCurrentProcess(), 1);
    }
  }
  stopper.join();
  EXPECT_EQ(recorder.thread.Window(), nullptr);
  // The next Start makes a thread and window that work.
  ASSERT_EQ(recorder.thread.Start(&error), ReceiverWindowThread::StartResult::kStarted);
  recorder.thread.PostEvent(new MessageTimer(3));
  EXPECT_EQ(recorder.WaitFor(1), std::vector<uint32_t>{3});
}

INSTANTIATE_TEST_SUITE_P(BothLoops, ReceiverWindowThreadTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "IdleHook" : "GetMessage";
                         });
INSTANTIATE_TEST_SUITE_P(BothLoops, ReceiverWindowThreadStartTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "IdleHook" : "GetMessage";
                         });

}  // namespace

}  // namespace orv
