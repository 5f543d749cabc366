// The datagram transport inside the channel templates: frames scrambled by
// CIPCChannelSenderT<CSocketClient> come out of
// CIPCChannelReceiverT<CUDPSocketServer> as the original payload, within a
// process and from another one.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "channel/ipc_receiver.h"
#include "channel/ipc_sender.h"
#include "support/child_process.h"
#include "support/socket_test_pattern.h"
#include "support/winsock_for_tests.h"
#include "transport/socket/socket_client.h"
#include "transport/socket/udp_socket_server.h"

namespace orv {

namespace {

WinsockForTests g_winsock;

struct Payload {
  std::vector<uint8_t> bytes;
  uint32_t port;
};

class UdpChannelReceiver : public CIPCChannelReceiverT<CUDPSocketServer> {
 public:
  ~UdpChannelReceiver() override { Stop(); }

  // Service thread.
  int OnTimer(uint32_t timer_id) override { return 1; }
  // Service thread.
  int OnReciveData(const uint8_t* data, uint32_t length, uint32_t port) override {
    std::lock_guard<std::mutex> guard(lock_);
    payloads_.push_back({std::vector<uint8_t>(data, data + length), port});
    changed_.notify_all();
    return 1;
  }
  // Service thread.
  int OnRequest(const uint8_t* data, uint32_t length) override { return 0; }

  std::vector<Payload> WaitFor(size_t count) {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait_for(guard, std::chrono::seconds(10),
                      [&] { return payloads_.size() >= count; });
    return payloads_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<Payload> payloads_;
};

class SocketChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(receiver_.Start());
    port_ = receiver_.GetAvailablePort();
    ASSERT_TRUE(receiver_.AddListenPort(port_));
  }
  void TearDown() override { receiver_.RemoveListenPort(port_); }

  UdpChannelReceiver receiver_;
  uint32_t port_ = 0;
};

TEST_F(SocketChannelTest, PayloadsTravelWithinTheProcess) {
  CIPCChannelSenderT<CSocketClient> sender;
  ASSERT_TRUE(sender.Init());
  const uint32_t lengths[] = {1, 14013};
  for (uint32_t length : lengths) {
    const std::vector<uint8_t> payload = SocketTestPayload(length);
    EXPECT_TRUE(sender.SendDataByPortSync(payload.data(), length, port_));
  }
  const std::vector<Payload> got = receiver_.WaitFor(2);
  ASSERT_EQ(got.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(got[i].bytes, SocketTestPayload(lengths[i]));
    EXPECT_EQ(got[i].port, port_);
  }
}

TEST_F(SocketChannelTest, PayloadsTravelFromAnotherProcess) {
  const int code = ChildProcess::Run(L"datagram_sender_helper.exe",
                                     {std::to_wstring(port_), L"14013", L"376", L"2400"});
  ASSERT_EQ(code, 0);
  const std::vector<Payload> got = receiver_.WaitFor(3);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].bytes, SocketTestPayload(14013));
  EXPECT_EQ(got[1].bytes, SocketTestPayload(376));
  EXPECT_EQ(got[2].bytes, SocketTestPayload(2400));
}

}  // namespace

}  // namespace orv
