// The datagram side of the service's answers: each answer image goes as one
// user message (DataTransmitionEvent) in a channel frame, cut into datagrams,
// to 127.0.0.1 at the port that the request carried in its source id. An id
// that is no UDP port (0, or above 65535) is never sent to.
#pragma once

#include <cstdint>
#include <vector>

#include "answer_sender.h"
#include "channel/ipc_sender.h"
#include "transport/socket/socket_client.h"

namespace orv {

class DatagramAnswerSender : public IAnswerSender {
 public:
  // Opens the sending socket on 127.0.0.1; false when it cannot be bound.
  bool Init();

  // The datagram server's service thread, or the delay thread: one of them
  // only. `target_module` is not used: a port alone names the client.
  void SendAnswer(const std::vector<uint8_t>& image, uint32_t target_id,
                  uint32_t target_module) override;

 private:
  CIPCChannelSenderT<CSocketClient> sender_;
};

}  // namespace orv
