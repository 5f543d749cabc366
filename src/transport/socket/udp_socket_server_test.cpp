#include "transport/socket/udp_socket_server.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "channel/message_receive_data.h"
#include "channel/message_request_data.h"
#include "channel/message_timer.h"
#include "support/trace_capture.h"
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
    changed_.wait_for(guard, std::chrono::seconds(5),
                      [&] { return received_.size() >= count; });
    return received_;
  }

 private:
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
    EXPECT_EQ(cap.Has("Entry function CSocketServerBase::PostMessageW\n"),
              level == kTraceTrace);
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
  ASSERT_EQ(PostFromAnotherProcess(server_.Window(),
                                   {{L"post", CSocketServerBase::kRemoveListenPortMessage, port_, 0},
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
