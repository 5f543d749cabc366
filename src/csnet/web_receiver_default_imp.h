// CWebReceiverDefaultImp: the datagram network's receiver whose three channel
// callbacks only log; the client-server responder overrides what it handles.
#pragma once

#include <cstdint>

#include "channel/ipc_receiver.h"
#include "transport/socket/udp_socket_server.h"

namespace orv {

class CWebReceiverDefaultImp : public CIPCChannelReceiverT<CUDPSocketServer> {
 public:
  // Service thread.
  int OnTimer(uint32_t timer_id) override;
  // Service thread.
  int OnReciveData(const uint8_t* data, uint32_t length, uint32_t port) override;
  // Service thread.
  int OnRequest(const uint8_t* data, uint32_t length) override;
};

}  // namespace orv
