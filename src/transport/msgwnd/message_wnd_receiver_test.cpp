#include "transport/msgwnd/message_wnd_receiver.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/address_bits.h"
#include "channel/message_request_data.h"
#include "support/recording_wnd_receiver.h"
#include "support/trace_capture.h"
#include "support/window_poster_helper_process.h"

namespace orv {

namespace {

std::string Fmt(const char* format, unsigned a = 0, unsigned b = 0) {
  char text[256];
  snprintf(text, sizeof text, format, a, b);
  return text;
}

// An event that tells when it is deleted.
std::atomic<int> g_deleted{0};
class CountedEvent : public MessageBase {
 public:
  CountedEvent() : MessageBase(4711) {}
  ~CountedEvent() override { ++g_deleted; }
};

LRESULT SendCopyData(HWND window, const void* data, DWORD size, COPYDATASTRUCT* record) {
  record->dwData = 0;
  record->cbData = size;
  record->lpData = const_cast<void*>(data);
  return ::SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(record));
}

TEST(MessageWndReceiverTest, WindowIsAMessageOnlyWindowOnAHighPriorityThread) {
  RawRecorder receiver;
  ASSERT_TRUE(receiver.Start());
  HWND window = receiver.Window();
  ASSERT_TRUE(IsWindow(window));
  EXPECT_EQ(receiver.Port(), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)));
  EXPECT_EQ(WindowFromPort(receiver.Port()), window);

  wchar_t text[300];
  ASSERT_GT(GetClassNameW(window, text, 300), 0);
  EXPECT_STREQ(text, L"Message");
  EXPECT_EQ(FindWindowExW(HWND_MESSAGE, nullptr, L"Message", nullptr) != nullptr, true);

  DWORD pid = 0;
  DWORD tid = GetWindowThreadProcessId(window, &pid);
  EXPECT_EQ(pid, GetCurrentProcessId());
  EXPECT_NE(tid, GetCurrentThreadId());
  ScopedHandle thread(OpenThread(THREAD_QUERY_INFORMATION, FALSE, tid));
  EXPECT_EQ(GetThreadPriority(thread.Get()), THREAD_PRIORITY_HIGHEST);

  receiver.Stop();
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(receiver.Port(), 0u);
  // Started again: a new window that works.
  ASSERT_TRUE(receiver.Start());
  EXPECT_TRUE(receiver.AddListenPort(receiver.Port()));
}

// A port turns back into a handle by sign extension, as the system defines
// it: a 64-bit process must not make 0x00000000FFFFFFFD of HWND_MESSAGE (-3).
TEST(WindowPortTest, PortsTurnBackIntoTheHandlesTheyHold) {
  EXPECT_EQ(PortFromWindow(HWND_MESSAGE), 0xFFFFFFFDu);
  EXPECT_EQ(WindowFromPort(0xFFFFFFFDu), HWND_MESSAGE);
  EXPECT_EQ(WindowFromPort(0xFFFFu), HWND_BROADCAST);
  EXPECT_EQ(WindowFromPort(0), nullptr);
}

TEST(MessageWndReceiverTest, StopWithoutWindowReturnsAtOnce) {
  CMessageWndReceiver never_started;
  never_started.Stop();
  RawRecorder stopped;
  ASSERT_TRUE(stopped.Start());
  stopped.Stop();
  stopped.Stop();
}

// Reception is off until the own port is added, and a foreign port changes
// nothing either way.
TEST(MessageWndReceiverTest, FramesNeedTheOwnListenPort) {
  RawRecorder receiver;
  ASSERT_TRUE(receiver.Start());
  HWND window = receiver.Window();
  uint32_t own = receiver.Port();
  uint32_t foreign = own + 4;
  const uint8_t frame[3] = {1, 2, 3};
  COPYDATASTRUCT record;

  TraceCapture cap(kTraceWarning);
  EXPECT_EQ(SendCopyData(window, frame, 3, &record), 0);
  EXPECT_TRUE(cap.Has("[!IPC-MWR-ORCD!] Not Star\n"));

  EXPECT_FALSE(receiver.AddListenPort(foreign));
  EXPECT_TRUE(cap.Has(Fmt("[!IPC-MWR-OALP!] Invalid Data,%08x,%08x\n", foreign, own)));
  cap.Clear();
  EXPECT_EQ(SendCopyData(window, frame, 3, &record), 0);
  EXPECT_TRUE(cap.Has("[!IPC-MWR-ORCD!] Not Star\n"));

  ASSERT_TRUE(receiver.AddListenPort(own));
  EXPECT_EQ(SendCopyData(window, frame, 3, &record), 5);  // the hook's answer
  std::vector<RawRecorder::Event> events = receiver.inbox.WaitFor(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, 200u);
  EXPECT_EQ(events[0].bytes, std::vector<uint8_t>(frame, frame + 3));
  EXPECT_EQ(events[0].port, own);

  cap.Clear();
  EXPECT_FALSE(receiver.RemoveListenPort(foreign));
  EXPECT_TRUE(cap.Has(Fmt("[!IPC-MWR-ORLP!] Invalid Data,%08x,%08x\n", foreign, own)));
  EXPECT_EQ(SendCopyData(window, frame, 3, &record), 5);  // still listening
  ASSERT_TRUE(receiver.RemoveListenPort(own));
  cap.Clear();
  EXPECT_EQ(SendCopyData(window, frame, 3, &record), 0);
  EXPECT_TRUE(cap.Has("[!IPC-MWR-ORCD!] Not Star\n"));
  EXPECT_EQ(receiver.inbox.Now().size(), 2u);
}

// The port is published in the node registry, so any process can post to the
// window: only this receiver's own calls switch listening, and only its Stop
// ends its loop.
TEST(MessageWndReceiverTest, OtherProcessesNeitherSwitchListeningNorEndTheLoop) {
  RawRecorder receiver;
  ASSERT_TRUE(receiver.Start());
  const HWND window = receiver.Window();
  const uint32_t own = receiver.Port();
  ASSERT_TRUE(receiver.AddListenPort(own));
  ASSERT_EQ(PostFromAnotherProcess(
                window, {{L"post", CMessageWndReceiver::WM_MWR_REMOVELISTENPORT, own, 0},
                         {L"post", WM_QUIT, 0, 0},
                         {L"post-thread", WM_QUIT, 0, 0}}),
            0);
  receiver.PostMessageW(new MessageTimer(1));  // handled after those
  ASSERT_EQ(receiver.inbox.WaitFor(1).size(), 1u);
  const uint8_t frame[3] = {1, 2, 3};
  COPYDATASTRUCT record;
  EXPECT_EQ(SendCopyData(window, frame, 3, &record), 5);  // still listening

  ASSERT_TRUE(receiver.RemoveListenPort(own));
  ASSERT_EQ(PostFromAnotherProcess(
                window, {{L"post", CMessageWndReceiver::WM_MWR_ADDLISTENPORT, own, 0}}),
            0);
  receiver.PostMessageW(new MessageTimer(2));
  ASSERT_EQ(receiver.inbox.WaitFor(3).size(), 3u);
  TraceCapture cap(kTraceWarning);
  EXPECT_EQ(SendCopyData(window, frame, 3, &record), 0);  // still not listening
  EXPECT_TRUE(cap.Has("[!IPC-MWR-ORCD!] Not Star\n"));
}

TEST(MessageWndReceiverTest, FrameSizeLimit) {
  RawRecorder receiver;
  ASSERT_TRUE(receiver.Start());
  ASSERT_TRUE(receiver.AddListenPort(receiver.Port()));
  std::vector<uint8_t> big(15000, 0x5A);
  COPYDATASTRUCT record;
  TraceCapture cap(kTraceWarning);

  EXPECT_EQ(SendCopyData(receiver.Window(), big.data(), 14999, &record), 5);
  std::vector<RawRecorder::Event> events = receiver.inbox.WaitFor(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].bytes, std::vector<uint8_t>(14999, 0x5A));

  EXPECT_EQ(SendCopyData(receiver.Window(), big.data(), 15000, &record), -1);
  EXPECT_TRUE(cap.Has(Fmt("[!IPC-MWR-ORCD!] Invalid data,%08x,%u\n",
                          AddressBits(&record), 15000)));
  // No record at all, or a size without data.
  EXPECT_EQ(::SendMessageW(receiver.Window(), WM_COPYDATA, 0, 0), -1);
  EXPECT_TRUE(cap.Has("[!IPC-MWR-ORCD!] Invalid data,00000000,0\n"));
  EXPECT_EQ(SendCopyData(receiver.Window(), nullptr, 10, &record), -1);
  EXPECT_EQ(receiver.inbox.Now().size(), 1u);
}

// Window timer ids below 1000 are the transport's own and produce no event;
// id 1000 + n is the caller's timer n.
TEST(MessageWndReceiverTest, TimersBelow1000ProduceNoEvent) {
  RawRecorder receiver;
  ASSERT_TRUE(receiver.Start());
  ASSERT_TRUE(receiver.StartTimer(5, 10));
  std::vector<RawRecorder::Event> events = receiver.inbox.WaitFor(1);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0].id, 100u);
  EXPECT_EQ(events[0].timer_id, 5u);
  receiver.StopTimer(5);

  RawRecorder other;
  ASSERT_TRUE(other.Start());
  ASSERT_NE(SetTimer(other.Window(), 999, 10, nullptr), 0u);
  ASSERT_NE(SetTimer(other.Window(), 1, 10, nullptr), 0u);
  ASSERT_NE(SetTimer(other.Window(), 1000, 50, nullptr), 0u);
  events = other.inbox.WaitFor(4);
  other.Stop();
  ASSERT_GE(events.size(), 4u);
  // The 10 ms timers fired about five times for each 50 ms one, and left no trace.
  for (size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].id, 100u);
    EXPECT_EQ(events[i].timer_id, 0u);
  }
}

TEST(MessageWndReceiverTest, EventsFromThisProcessReachTheHook) {
  RawRecorder receiver;
  ASSERT_TRUE(receiver.Start());
  const uint8_t bytes[2] = {7, 8};
  EXPECT_EQ(receiver.SendMessageW(new MessageRequestData(bytes, 2)), 5);
  receiver.PostMessageW(new MessageTimer(42));
  std::vector<RawRecorder::Event> events = receiver.inbox.WaitFor(2);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].id, 1300u);
  EXPECT_EQ(events[1].id, 100u);
  EXPECT_EQ(events[1].timer_id, 42u);

  // Without a window an event is not lost but deleted.
  receiver.Stop();
  int deleted = g_deleted;
  receiver.PostMessageW(new CountedEvent);
  EXPECT_EQ(receiver.SendMessageW(new CountedEvent), 0);
  EXPECT_EQ(g_deleted, deleted + 2);
}

// The window is reachable from every process: a dispatch message whose event
// was not handed over by this object is refused, not followed.
TEST(MessageWndReceiverTest, ForeignDispatchIsRefused) {
  RawRecorder receiver;
  ASSERT_TRUE(receiver.Start());
  TraceCapture cap(kTraceWarning);
  EXPECT_EQ(::SendMessageW(receiver.Window(), CMessageWndReceiver::WM_MWR_DISPATCH, 0x12345678, 0),
            0);
  EXPECT_TRUE(cap.Has("[!IPC-MWR-MP!] Invalid Data,12345678\n"));
  // A timer message with a callback address is not dispatched.
  ::PostMessageW(receiver.Window(), WM_TIMER, 1005, 0x12345678);
  receiver.PostMessageW(new MessageTimer(1));
  std::vector<RawRecorder::Event> events = receiver.inbox.WaitFor(1);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].timer_id, 1u);
}

TEST(MessageWndReceiverTest, OwnHookOnlyLogs) {
  CMessageWndReceiver receiver;
  ASSERT_TRUE(receiver.Start());
  TraceCapture cap(kTraceWarning);
  int deleted = g_deleted;
  EXPECT_EQ(receiver.SendMessageW(new CountedEvent), 0);
  EXPECT_EQ(g_deleted, deleted + 1);
  EXPECT_TRUE(cap.Has("[!IPC-MWR-ORM!] Not impl\n"));
  receiver.Stop();
}

}  // namespace

}  // namespace orv
