#include "transport/socket/socket_client.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "support/trace_capture.h"
#include "support/winsock_for_tests.h"
#include "transport/socket/subblock_header.h"
#include "transport/socket/udp_socket.h"

namespace orv {

namespace {

WinsockForTests g_winsock;

// A plain blocking socket on 127.0.0.1 that collects what the client sends.
class Sink {
 public:
  Sink() : socket_(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int length = sizeof address;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    DWORD timeout_ms = 2000;
    setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout_ms),
               sizeof timeout_ms);
  }
  ~Sink() { closesocket(socket_); }

  uint32_t Port() const { return port_; }
  // One datagram, empty when none came within the time-out.
  std::vector<uint8_t> Next() {
    char buffer[2048];
    const int n = recv(socket_, buffer, sizeof buffer, 0);
    return n > 0 ? std::vector<uint8_t>(buffer, buffer + n) : std::vector<uint8_t>();
  }

 private:
  SOCKET socket_;
  uint32_t port_ = 0;
};

size_t CountMatching(const TraceCapture& cap, const std::string& pattern) {
  const std::regex re(pattern);
  size_t n = 0;
  for (const std::string& m : cap.Messages()) n += std::regex_match(m, re) ? 1 : 0;
  return n;
}

TEST(SocketClient, SendsFramesAsDatagramsOnLoopback) {
  struct Case {
    uint32_t length;
    std::vector<size_t> sizes;
  };
  const Case cases[] = {{1200, {1232}}, {1201, {1232, 33}}, {2400, {1232, 1232}}};
  CSocketClient client;
  ASSERT_TRUE(client.Init());
  EXPECT_NE(client.LocalPort(), 0u);
  Sink sink;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    std::vector<uint8_t> frame(c.length);
    for (uint32_t i = 0; i < c.length; ++i) frame[i] = static_cast<uint8_t>(i * 13);
    EXPECT_TRUE(client.SendDataByPort(frame.data(), c.length, sink.Port()));
    std::vector<uint8_t> joined;
    for (size_t i = 0; i < c.sizes.size(); ++i) {
      const std::vector<uint8_t> d = sink.Next();
      ASSERT_EQ(d.size(), c.sizes[i]);
      subblock_header_t h;
      ASSERT_TRUE(read_subblock_header(d.data(), d.size(), &h));
      EXPECT_EQ(h.subblock_count, c.sizes.size());
      EXPECT_EQ(h.subblock_index, i);
      EXPECT_EQ(h.subblock_offset, 1200u * i);
      joined.insert(joined.end(), d.begin() + 32, d.end());
    }
    EXPECT_EQ(joined, frame);
  }
}

TEST(SocketClient, PortZeroRefusesEveryPieceButReportsSuccess) {
  TraceCapture cap(kTraceTrace);
  CSocketClient client;
  ASSERT_TRUE(client.Init());
  const std::vector<uint8_t> frame(1201, 7);
  EXPECT_TRUE(client.SendDataByPort(frame.data(), 1201, 0));
  EXPECT_EQ(CountMatching(cap, R"(\[!PSC-SD!\] Invalid Parameter,[0-9a-f]{8},1232,0\n)"), 1u);
  EXPECT_EQ(CountMatching(cap, R"(\[!PSC-SD!\] Invalid Parameter,[0-9a-f]{8},33,0\n)"), 1u);
  // A value that is no UDP port is refused alike instead of being cut to one.
  EXPECT_FALSE(client.Connect(0x10000 + 1234));
  EXPECT_FALSE(client.SendData(frame.data(), 10));
  EXPECT_EQ(CountMatching(cap, R"(\[!PSC-SD!\] Invalid Parameter,[0-9a-f]{8},10,0\n)"), 1u);
}

TEST(SocketClient, ClientWithoutInitLogsEverySendAndReportsSuccess) {
  TraceCapture cap(kTraceTrace);
  CSocketClient client;
  const uint8_t byte = 1;
  EXPECT_TRUE(client.SendDataByPort(&byte, 1, 5000));
  EXPECT_TRUE(cap.Has("[!PUS-SD!] sendto failed,code = 10038\n"));
  EXPECT_FALSE(client.SendData(nullptr, 1));
  EXPECT_TRUE(cap.Has("[!PSC-SD!] Invalid Parameter,00000000,1,1\n"));
}

TEST(SocketBase, GetFreePortLeavesNoSocketOpen) {
  CUDPSocket probe;
  const uint16_t port = probe.GetFreePort("127.0.0.1");
  ASSERT_NE(port, 0);
  EXPECT_EQ(probe.Socket(), INVALID_SOCKET);
  // The port can be bound again at once: nothing holds it any more.
  CUDPSocket again;
  ASSERT_TRUE(again._InitSocket());
  EXPECT_EQ(again._BindPort("127.0.0.1", port), port);
}

TEST(SocketBase, BindOfTakenPortFailsWithPortAndCode) {
  TraceCapture cap(kTraceTrace);
  CUDPSocket first;
  const uint16_t port = first.Open("127.0.0.1");
  ASSERT_NE(port, 0);
  CUDPSocket second;
  ASSERT_TRUE(second._InitSocket());
  EXPECT_EQ(second._BindPort("127.0.0.1", port), 0);
  EXPECT_TRUE(cap.Has("[!PSKB-BP!] bind failed,port = " + std::to_string(port) +
                      ",code = 10048\n"));
  EXPECT_TRUE(second._ClearSocket());
  EXPECT_TRUE(second._ClearSocket());  // nothing held: still fine
}

}  // namespace

}  // namespace orv
