/*
 * Sends datagrams from a non-blocking UDP socket to a port on the loopback address. Open creates
 * and binds the socket and clears the destination port, so Connect has to follow it and precede
 * SendData. Connect only stores the port: no system connect is made, and each sendto names the
 * destination itself.
 */
#include "transport/socket/udp_socket.h"

#include "diag/tracer.h"

namespace orv {

namespace {
constexpr int kSendBufferBytes = 524288;
}  // namespace

CUDPSocket::CUDPSocket() : destination_() {
  destination_.sin_family = AF_INET;
  destination_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
}

bool CUDPSocket::_InitSocket() {
  ORV_TRACE_SCOPE("CUDPSocket::_InitSocket");
  _ClearSocket();
  socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (socket_ == INVALID_SOCKET) {
    ORV_LOG(kTraceError, "[!PUS-IS!] creat socket failed,code = %u\n",
            static_cast<unsigned>(WSAGetLastError()));
    return false;
  }
  u_long non_blocking = 1;
  if (ioctlsocket(socket_, FIONBIO, &non_blocking) == SOCKET_ERROR) {
    ORV_LOG(kTraceError, "[!PUS-IS!] ioctlsocket failed,code = %u\n",
            static_cast<unsigned>(WSAGetLastError()));
    return false;
  }
  const int send_buffer = kSendBufferBytes;
  // The result is ignored because a refused size is no failure here: the socket still works with
  // the buffer size it had.
  setsockopt(socket_, SOL_SOCKET, SO_SNDBUF,
             reinterpret_cast<const char*>(&send_buffer), sizeof send_buffer);
  return true;
}

uint16_t CUDPSocket::Open(const char* address) {
  ORV_TRACE_SCOPE("CUDPSocket::Open");
  if (!_InitSocket()) return 0;
  destination_ = sockaddr_in();
  destination_.sin_family = AF_INET;
  destination_.sin_port = 0;
  destination_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return _BindPort(address, 0);
}

bool CUDPSocket::Connect(uint32_t port) {
  ORV_TRACE_SCOPE("CUDPSocket::Connect");
  // A value above 65535 would be cut to another port by the conversion.
  if (port == 0 || port > 0xFFFF) return false;
  destination_.sin_port = htons(static_cast<u_short>(port));
  return true;
}

bool CUDPSocket::SendData(const void* data, uint32_t length) {
  ORV_TRACE_SCOPE("CUDPSocket::SendData");
  // On a non-blocking socket a full send buffer makes this fail with WSAEWOULDBLOCK instead of
  // waiting; that is logged and reported like any other error.
  if (sendto(socket_, static_cast<const char*>(data), static_cast<int>(length), 0,
             reinterpret_cast<const sockaddr*>(&destination_),
             sizeof destination_) == SOCKET_ERROR) {
    ORV_LOG(kTraceError, "[!PUS-SD!] sendto failed,code = %u\n",
            static_cast<unsigned>(WSAGetLastError()));
    return false;
  }
  return true;
}

}  // namespace orv
