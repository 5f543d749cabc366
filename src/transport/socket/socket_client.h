// CSocketClient: the datagram sender of the web client. One UDP socket bound
// to 127.0.0.1; every datagram names its destination port anew, so one client
// sends to any port. Used by one thread at a time (the node's owner); the
// channel sender wraps it as CIPCChannelSenderT<CSocketClient>.
#pragma once

#include <cstdint>

#include "transport/socket/socket_sender.h"
#include "transport/socket/udp_socket.h"

namespace orv {

class CSocketClient : public socket_sender_t {
 public:
  CSocketClient() = default;
  ~CSocketClient();

  // Opens the socket on 127.0.0.1; true when a local port was bound. A client
  // whose Init failed still takes frames; every send then fails and is logged.
  bool Init();
  bool Connect(uint32_t port);
  bool SendData(const void* data, uint32_t length);
  // Connect(port), then SendData; the result is SendData's.
  bool send_datagram(const void* data, uint32_t length, uint32_t port) override;

  uint32_t LocalPort() const { return local_port_; }

 private:
  CUDPSocket socket_;
  bool connected_ = false;
  uint32_t local_port_ = 0;
};

}  // namespace orv
