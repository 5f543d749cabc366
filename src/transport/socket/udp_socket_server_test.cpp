#include "transport/socket/udp_socket_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "channel/message_receive_data.h"
#include "channel/message_request_data.h"
#include "channel/message_timer.h"
#include "support/trace_capture.h"
#include "support/wait_until_settled.h"
#include "support/window_poster_helper_process.h"
#include "support/winsock_for_tests.h"
#include "transport/socket/socket_client.h"
#include "transport/socket/subblock_header.h"

namespace orv {

namespace {

WinsockForTests g_winsock;

struct Received {
  uint32_t event_id;
  uint32_t port_or_timer;
  std::vector<uint8_t> bytes;
  DWORD thread;
};

// Records every event the service thread hands over.
class RecordingServer : public CUDPSocketServer {
 public:
  ~RecordingServer() override { Stop(); }

  // Service thread.
  int OnReceiveMessage(MessageBase* event) override {
    // The request Hold posts keeps the service thread here until Release.
    if (dynamic_cast<MessageRequestData*>(event) != nullptr && held_.exchange(false)) {
      delete event;
      WaitForSingleObject(release_.Get(), 5000);
      return 42;
    }
    Received r{event->EventId(), 0, {}, GetCurrentThreadId()};
    if (auto* data = dynamic_cast<MessageReceiveData*>(event)) {
      r.port_or_timer = data->Port();
      r.bytes.assign(data->Data(), data->Data() + data->Length());
    } else if (auto* timer = dynamic_cast<MessageTimer*>(event)) {
      r.port_or_timer = timer->TimerId();
    }
    delete event;
    std::lock_guard<std::mutex> guard(lock_);
    received_.push_back(r);
    changed_.notify_all();
    return 42;
  }

  // Waits until `count` events have come (or 5 s passed); returns them.
  std::vector<Received> WaitFor(size_t count) {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait_for(guard, std::chrono::seconds(5), [&] { return received_.size() >= count; });
    return received_;
  }

  // Keeps the service thread busy (it reads no socket) until Release.
  void Hold() {
    held_ = true;
    PostMessageW(new MessageRequestData(nullptr, 0));
    Sleep(50);
  }
  void Release() { SetEvent(release_.Get()); }

 private:
  std::atomic<bool> held_{false};
  ScopedHandle release_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Received> received_;
};

// Raw datagrams to a port on 127.0.0.1.
class RawSender {
 public:
  RawSender() : socket_(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)) {}
  ~RawSender() { closesocket(socket_); }
  void Send(uint32_t port, const std::vector<uint8_t>& datagram) {
    sockaddr_in to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<u_short>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sendto(socket_, reinterpret_cast<const char*>(datagram.data()),
           static_cast<int>(datagram.size()), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }

 private:
  SOCKET socket_;
};

std::vector<uint8_t> Piece(uint64_t id, uint32_t length, uint32_t count, uint32_t index,
                           uint32_t offset, uint32_t piece, uint8_t fill) {
  std::vector<uint8_t> d(kSubblockHeaderSize);
  write_subblock_header({id, length, length, count, index, offset, piece}, d.data(), d.size());
  d.insert(d.end(), piece, fill);
  return d;
}

// A started server listening on a port the system picked.
class UdpSocketServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Start());
    port_ = server_.GetAvailablePort();
    ASSERT_NE(port_, 0u);
    ASSERT_TRUE(server_.AddListenPort(port_));
  }

  RecordingServer server_;
  uint32_t port_ = 0;
};

TEST_F(UdpSocketServerTest, FramesFromTheSocketClientArriveWholeOnTheListenPort) {
  CSocketClient client;
  ASSERT_TRUE(client.Init());
  const uint32_t lengths[] = {1, 1200, 1201, 2400, 14013};
  std::vector<std::vector<uint8_t>> frames;
  for (uint32_t length : lengths) {
    std::vector<uint8_t> frame(length);
    for (uint32_t i = 0; i < length; ++i) frame[i] = static_cast<uint8_t>(i * 31 + length);
    client.SendDataByPortSync(frame.data(), length, port_);
    frames.push_back(frame);
  }
  const std::vector<Received> got = server_.WaitFor(frames.size());
  ASSERT_EQ(got.size(), frames.size());
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(got[i].event_id, MessageReceiveData::kEventId);
    EXPECT_EQ(got[i].port_or_timer, port_);
    EXPECT_EQ(got[i].bytes, frames[i]) << lengths[i];
  }
}

TEST_F(UdpSocketServerTest, ReversedPiecesOverTheWireCompleteOnce) {
  RawSender sender;
  sender.Send(port_, Piece(77, 1500, 2, 1, 1200, 300, 0xBB));
  sender.Send(port_, Piece(77, 1500, 2, 0, 0, 1200, 0xAA));
  const std::vector<Received> got = server_.WaitFor(1);
  ASSERT_EQ(got.size(), 1u);
  std::vector<uint8_t> expected(1200, 0xAA);
  expected.insert(expected.end(), 300, 0xBB);
  EXPECT_EQ(got[0].bytes, expected);
}

TEST_F(UdpSocketServerTest, BlocksAreDeliveredAlikeAtEveryTraceLevel) {
  // Below Trace a completed block waits beside the service loop, at Trace it
  // goes through the window queue (so the log shows the post): either way its
  // event comes on the service thread, in the order the blocks completed.
  const DWORD service_thread = GetWindowThreadProcessId(server_.Window(), nullptr);
  RawSender sender;
  uint64_t id = 500;
  size_t total = 0;
  for (int level : {kTraceInfo, kTraceTrace}) {
    SCOPED_TRACE(level);
    TraceCapture cap(level);
    // Two one-piece blocks in one datagram, then a block of two datagrams.
    std::vector<uint8_t> both = Piece(id, 4, 1, 0, 0, 4, 0x11);
    const std::vector<uint8_t> second = Piece(id + 1, 2, 1, 0, 0, 2, 0x22);
    both.insert(both.end(), second.begin(), second.end());
    sender.Send(port_, both);
    sender.Send(port_, Piece(id + 2, 3, 2, 0, 0, 2, 0x33));
    sender.Send(port_, Piece(id + 2, 3, 2, 1, 2, 1, 0x44));
    id += 3;
    total += 3;
    const std::vector<Received> got = server_.WaitFor(total);
    ASSERT_EQ(got.size(), total);
    const Received* last = &got[total - 3];
    EXPECT_EQ(last[0].bytes, std::vector<uint8_t>(4, 0x11));
    EXPECT_EQ(last[1].bytes, std::vector<uint8_t>(2, 0x22));
    EXPECT_EQ(last[2].bytes, (std::vector<uint8_t>{0x33, 0x33, 0x44}));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(last[i].event_id, MessageReceiveData::kEventId);
      EXPECT_EQ(last[i].port_or_timer, port_);
      EXPECT_EQ(last[i].thread, service_thread);
    }
    EXPECT_EQ(cap.Has("Entry function CSocketServerBase::PostMessageW\n"), level == kTraceTrace);
  }
}

TEST_F(UdpSocketServerTest, ListenPortsAreAddedAndRemovedOnTheServiceThread) {
  TraceCapture cap(kTraceTrace);
  EXPECT_FALSE(server_.AddListenPort(port_));
  EXPECT_TRUE(cap.Has("[!IPC-SB-OALP!] bind failed,code = 10048\n"));
  EXPECT_FALSE(server_.RemoveListenPort(port_ + 1 == 0 ? 1 : port_ + 1));
  EXPECT_TRUE(server_.RemoveListenPort(port_));
  EXPECT_FALSE(server_.RemoveListenPort(port_));
  // The port is free again.
  EXPECT_TRUE(server_.AddListenPort(port_));
}

TEST_F(UdpSocketServerTest, IncompleteBlockIsDroppedByStopAndStopTwiceIsHarmless) {
  TraceCapture cap(kTraceTrace);
  RawSender sender;
  sender.Send(port_, Piece(90, 8, 2, 0, 0, 4, 1));
  // Same socket, so once this one is delivered the partial one was read.
  sender.Send(port_, Piece(91, 3, 1, 0, 0, 3, 2));
  ASSERT_EQ(server_.WaitFor(1).size(), 1u);
  ASSERT_TRUE(server_.RemoveListenPort(port_));
  server_.Stop();
  EXPECT_TRUE(cap.Has("[!PSR-C!] (1,1,1)\n"));
  EXPECT_EQ(server_.Window(), nullptr);
  cap.Clear();
  server_.Stop();
  EXPECT_FALSE(cap.Has("[!PSR-C!] (1,1,1)\n"));
  // The server starts again after a stop.
  EXPECT_TRUE(server_.Start());
}

TEST_F(UdpSocketServerTest, EventsAndTimersReachTheHook) {
  EXPECT_EQ(server_.SendMessageW(new MessageRequestData(nullptr, 0)), 42);
  server_.PostMessageW(new MessageRequestData(nullptr, 0));
  ASSERT_TRUE(server_.StartTimer(5, 10));
  std::vector<Received> got = server_.WaitFor(3);
  server_.StopTimer(5);
  ASSERT_GE(got.size(), 3u);
  EXPECT_EQ(got[0].event_id, MessageRequestData::kEventId);
  EXPECT_EQ(got[1].event_id, MessageRequestData::kEventId);
  EXPECT_EQ(got[2].event_id, MessageTimer::kEventId);
  EXPECT_EQ(got[2].port_or_timer, 5u);
}

TEST_F(UdpSocketServerTest, DispatchMessageFromOutsideWithAForeignPointerIsIgnored) {
  // Any process of the desktop can post to the window; such a pointer is
  // never followed.
  ::PostMessageW(server_.Window(), CSocketServerBase::kDispatchMessage, 0x1234, 0);
  server_.PostMessageW(new MessageRequestData(nullptr, 0));
  const std::vector<Received> got = server_.WaitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].event_id, MessageRequestData::kEventId);
}

// Any process can post to the service window: only the server's own calls
// close a listen port, and only its Stop ends its loop.
TEST_F(UdpSocketServerTest, OtherProcessesNeitherCloseTheListenPortNorEndTheLoop) {
  ASSERT_EQ(PostFromAnotherProcess(
                server_.Window(), {{L"post", CSocketServerBase::kRemoveListenPortMessage, port_, 0},
                                   {L"post", WM_QUIT, 0, 0},
                                   {L"post-thread", WM_QUIT, 0, 0}}),
            0);
  server_.PostMessageW(new MessageRequestData(nullptr, 0));  // handled after those
  ASSERT_EQ(server_.WaitFor(1).size(), 1u);
  RawSender sender;
  sender.Send(port_, Piece(5, 10, 1, 0, 0, 10, 0x11));
  const std::vector<Received> got = server_.WaitFor(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].bytes, std::vector<uint8_t>(10, 0x11));
}

// A direct reader's sink: takes the blocks whose first byte is `wanted`.
class TakingSink : public DirectSink {
 public:
  explicit TakingSink(uint8_t wanted, size_t enough = 1) : wanted_(wanted), enough_(enough) {}
  bool Offer(const uint8_t* data, uint32_t length) override {
    if (length == 0 || data[0] != wanted_) return false;
    taken.emplace_back(data, data + length);
    return true;
  }
  bool Satisfied() const override { return taken.size() >= enough_; }
  std::vector<std::vector<uint8_t>> taken;

 private:
  uint8_t wanted_;
  size_t enough_;
};

// The direct reader's loop: waits for the event and reads until satisfied.
bool ReadDirectUntilSatisfied(CUDPSocketServer& server, HANDLE readable, TakingSink& sink) {
  const DWORD start = GetTickCount();
  while (!sink.Satisfied() && GetTickCount() - start < 5000) {
    if (WaitForSingleObject(readable, 100) == WAIT_OBJECT_0 && server.ReadDirect(&sink, 100) < 0) {
      return false;
    }
  }
  return sink.Satisfied();
}

// While lent, this thread reads: a block of two datagrams that it wants is
// taken here, whole; the one-piece block it does not want, and one that came
// while nobody read, reach the service thread, each once.
TEST_F(UdpSocketServerTest, DirectReadingTakesWhatTheSinkWantsTheRestReachesTheServiceThread) {
  const HANDLE readable = server_.BeginDirect();
  ASSERT_NE(readable, nullptr);
  // One borrower at a time.
  HANDLE elsewhere = reinterpret_cast<HANDLE>(1);
  std::thread([&] { elsewhere = server_.BeginDirect(); }).join();
  EXPECT_EQ(elsewhere, nullptr);

  RawSender sender;
  sender.Send(port_, Piece(700, 1500, 2, 0, 0, 1200, 0xAA));
  sender.Send(port_, Piece(701, 5, 1, 0, 0, 5, 0xBB));
  sender.Send(port_, Piece(700, 1500, 2, 1, 1200, 300, 0xAA));
  TakingSink sink(0xAA);
  ASSERT_TRUE(ReadDirectUntilSatisfied(server_, readable, sink));
  EXPECT_EQ(sink.taken[0], std::vector<uint8_t>(1500, 0xAA));
  // Sent while lent, never read by the borrower: the service thread reads it
  // once the reading is returned.
  sender.Send(port_, Piece(702, 3, 1, 0, 0, 3, 0xCC));
  Sleep(50);
  server_.EndDirect();

  const std::vector<Received> got = server_.WaitFor(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].bytes, std::vector<uint8_t>(5, 0xBB));
  EXPECT_EQ(got[1].bytes, std::vector<uint8_t>(3, 0xCC));
  EXPECT_EQ(sink.taken.size(), 1u);
  Sleep(100);
  EXPECT_EQ(server_.WaitFor(2).size(), 2u);       // nothing handled twice
  EXPECT_EQ(server_.ReadDirect(&sink, 100), -1);  // returned: nothing to read here
}

// A borrower reads no more than it asks for: the rest stays for its next
// read (the event is set again) or, once returned, for the service thread.
TEST_F(UdpSocketServerTest, DirectReadingStopsAtItsLimit) {
  const HANDLE readable = server_.BeginDirect();
  ASSERT_NE(readable, nullptr);
  RawSender sender;
  for (uint64_t id = 730; id < 735; ++id) sender.Send(port_, Piece(id, 1, 1, 0, 0, 1, 0x55));
  Sleep(50);
  TakingSink sink(0x66);  // wants none of them
  ASSERT_EQ(WaitForSingleObject(readable, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(server_.ReadDirect(&sink, 2), 2);
  EXPECT_EQ(WaitForSingleObject(readable, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(server_.ReadDirect(&sink, 1), 1);
  server_.EndDirect();
  // The two it read went to the service thread as events, then the rest.
  EXPECT_EQ(server_.WaitFor(5).size(), 5u);
}

// Lending nests on the borrowing thread; the reading comes back only with
// the last Return, and a Return without a Lend changes nothing.
TEST_F(UdpSocketServerTest, LendingNestsAndReturnsWithTheLastReturn) {
  server_.EndDirect();
  const HANDLE outer = server_.BeginDirect();
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(server_.BeginDirect(), outer);
  server_.EndDirect();
  RawSender sender;
  sender.Send(port_, Piece(710, 2, 1, 0, 0, 2, 0xDD));
  TakingSink sink(0xDD);
  ASSERT_TRUE(ReadDirectUntilSatisfied(server_, outer, sink));
  server_.EndDirect();
  sender.Send(port_, Piece(711, 2, 1, 0, 0, 2, 0xDD));
  const std::vector<Received> got = server_.WaitFor(1);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].bytes, std::vector<uint8_t>(2, 0xDD));
}

// The lent read's own ends. Returned before it took anything, it is
// cancelled: the next datagram reaches the service thread. Returned after it
// took a datagram nobody read, that datagram reaches the service thread.
// While the read is outstanding, a datagram wakes the borrower only.
TEST_F(UdpSocketServerTest, DirectReadEndsWithoutLosingOrDoublingADatagram) {
  RawSender sender;
  ASSERT_NE(server_.BeginDirect(), nullptr);
  server_.EndDirect();
  sender.Send(port_, Piece(740, 1, 1, 0, 0, 1, 0x41));
  ASSERT_EQ(server_.WaitFor(1).size(), 1u);

  ASSERT_NE(server_.BeginDirect(), nullptr);
  sender.Send(port_, Piece(741, 1, 1, 0, 0, 1, 0x42));
  Sleep(50);
  server_.EndDirect();
  std::vector<Received> got = server_.WaitFor(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[1].bytes, std::vector<uint8_t>(1, 0x42));

  const HANDLE readable = server_.BeginDirect();
  ASSERT_NE(readable, nullptr);
  // A wake-up still due to the step before (its Return set the readiness
  // event again) comes first.
  WaitUntilSettled([&] { return server_.IdleWakeups(); }, 100, 2000);
  const uint32_t wakeups = server_.IdleWakeups();
  sender.Send(port_, Piece(743, 1, 1, 0, 0, 1, 0x44));
  TakingSink next(0x44);
  ASSERT_TRUE(ReadDirectUntilSatisfied(server_, readable, next));
  EXPECT_EQ(server_.IdleWakeups(), wakeups);
  server_.EndDirect();
  Sleep(100);
  EXPECT_EQ(server_.WaitFor(3).size(), 2u);
}

// Datagrams too long for the read buffer that wait when the direct reading
// begins end the first reads at once with an error: they are passed over
// and the read is put out again, so the datagram after them is read
// directly (a refused read would set no event, and the service thread would
// read nothing meanwhile).
TEST_F(UdpSocketServerTest, DirectReadPassesOverDatagramsTooLongForItsBuffer) {
  RawSender sender;
  server_.Hold();  // the service thread reads nothing while they queue
  for (int i = 0; i < 3; ++i) sender.Send(port_, std::vector<uint8_t>(2000, 0x11));
  Sleep(50);
  const HANDLE readable = server_.BeginDirect();
  server_.Release();
  ASSERT_NE(readable, nullptr);
  sender.Send(port_, Piece(760, 1, 1, 0, 0, 1, 0x61));
  TakingSink sink(0x61);
  EXPECT_TRUE(ReadDirectUntilSatisfied(server_, readable, sink));
  server_.EndDirect();
}

// Given back inside a nested direct reading: the service thread reads from
// then on, the nested levels read nothing directly, and after the outermost
// EndDirect the reading can be direct again.
TEST_F(UdpSocketServerTest, GivenBackReadingGoesToTheServiceThreadUntilTheOutermostEnd) {
  RawSender sender;
  TakingSink nothing(0xFF);
  ASSERT_NE(server_.BeginDirect(), nullptr);
  ASSERT_NE(server_.BeginDirect(), nullptr);
  server_.GiveBack();
  EXPECT_EQ(server_.ReadDirect(&nothing, 10), -1);
  EXPECT_EQ(server_.BeginDirect(), nullptr);
  sender.Send(port_, Piece(770, 1, 1, 0, 0, 1, 0x71));
  ASSERT_EQ(server_.WaitFor(1).size(), 1u);
  server_.EndDirect();
  server_.EndDirect();
  EXPECT_EQ(server_.ReadDirect(&nothing, 10), -1);
  server_.EndDirect();
  const HANDLE readable = server_.BeginDirect();
  ASSERT_NE(readable, nullptr);
  sender.Send(port_, Piece(771, 1, 1, 0, 0, 1, 0x72));
  TakingSink again(0x72);
  EXPECT_TRUE(ReadDirectUntilSatisfied(server_, readable, again));
  server_.EndDirect();
  EXPECT_EQ(server_.WaitFor(2).size(), 1u);
}

// A server released while its reading is lent, with the read outstanding, on
// the borrowing thread and on another one: no crash, and the port is free.
TEST(UdpSocketServer, ReleasedWhileADirectReadIsOutstanding) {
  for (const bool on_borrowing_thread : {true, false}) {
    SCOPED_TRACE(on_borrowing_thread ? "released by the borrower" : "released elsewhere");
    auto server = std::make_unique<RecordingServer>();
    ASSERT_TRUE(server->Start());
    const uint32_t port = server->GetAvailablePort();
    ASSERT_TRUE(server->AddListenPort(port));
    ASSERT_NE(server->BeginDirect(), nullptr);
    if (on_borrowing_thread) {
      server.reset();
    } else {
      std::thread([&] { server.reset(); }).join();
    }
    RawSender().Send(port, Piece(750, 1, 1, 0, 0, 1, 0x51));
    Sleep(50);
    RecordingServer again;
    ASSERT_TRUE(again.Start());
    EXPECT_TRUE(again.AddListenPort(port));
  }
}

// The owner stops the server on another thread while the reading is lent and
// the borrower keeps reading: no crash, nothing read after the socket went,
// and the server starts and serves again.
TEST_F(UdpSocketServerTest, StopWhileTheReadingIsLent) {
  const HANDLE readable = server_.BeginDirect();
  ASSERT_NE(readable, nullptr);
  RawSender sender;
  std::thread stopper([&] {
    Sleep(30);
    server_.RemoveListenPort(port_);
    server_.Stop();
  });
  TakingSink sink(0xEE, 1000);  // never satisfied
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 300) {
    sender.Send(port_, Piece(720 + (GetTickCount() - start), 1, 1, 0, 0, 1, 0xEE));
    if (WaitForSingleObject(readable, 5) == WAIT_OBJECT_0) server_.ReadDirect(&sink, 100);
  }
  stopper.join();
  server_.EndDirect();
  EXPECT_EQ(server_.Window(), nullptr);
  EXPECT_GT(sink.taken.size(), 0u);
  ASSERT_TRUE(server_.Start());
  ASSERT_TRUE(server_.AddListenPort(port_));
  sender.Send(port_, Piece(800, 2, 1, 0, 0, 2, 0x99));
  std::vector<Received> got = server_.WaitFor(1);
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back().bytes, std::vector<uint8_t>(2, 0x99));
}

TEST(UdpSocketServer, IdleServerSleepsWithAndWithoutListenPorts) {
  RecordingServer server;
  ASSERT_TRUE(server.Start());
  const uint32_t port = server.GetAvailablePort();
  for (bool listening : {false, true}) {
    SCOPED_TRACE(listening);
    if (listening) {
      ASSERT_TRUE(server.AddListenPort(port));
    }
    Sleep(100);
    const uint32_t before = server.IdleWakeups();
    Sleep(1000);
    // Nothing arrives, so the thread stays asleep; a loop that polls every
    // millisecond or faster would wake a thousand times or more.
    EXPECT_LT(server.IdleWakeups() - before, 20u);
  }
  // And it still answers at once afterwards.
  EXPECT_EQ(server.SendMessageW(new MessageRequestData(nullptr, 0)), 42);
}

TEST(UdpSocketServer, StopWithoutStartIsHarmless) {
  RecordingServer server;
  server.Stop();
  server.Stop();
  EXPECT_FALSE(server.AddListenPort(1));
  EXPECT_EQ(server.SendMessageW(new MessageRequestData(nullptr, 0)), 0);
}

}  // namespace

}  // namespace orv
