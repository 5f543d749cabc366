// CUDPSocket: a non-blocking UDP socket with a destination on 127.0.0.1.
#pragma once

#include <winsock2.h>

#include <cstdint>

#include "transport/socket/socket_base.h"

namespace orv {

class CUDPSocket : public CSocketBase {
 public:
  CUDPSocket();

  // IPv4 datagram socket, non-blocking, 512 KiB send buffer.
  bool _InitSocket() override;
  // Creates the socket and binds it to `address` on a system-chosen port;
  // reports that port, 0 on failure.
  uint16_t Open(const char* address);
  // Sets the destination port on 127.0.0.1; false for 0 and for values that
  // are no UDP port.
  bool Connect(uint32_t port);
  // One datagram, sent whole or not at all; never retried.
  bool SendData(const void* data, uint32_t length);

 private:
  sockaddr_in destination_;
};

}  // namespace orv
