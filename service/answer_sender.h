// How an answer leaves the service: each transport has its own sender.
#pragma once

#include <cstdint>
#include <vector>

namespace orv {

class IAnswerSender {
 public:
  virtual ~IAnswerSender() = default;
  // Runs on the transport's receiving thread, or on the delay thread of
  // DelayedAnswerSender. Sends one response image to whoever the request's
  // source fields name: a node id and module on the window-message network,
  // a port (in `target_id`) on the datagram network.
  virtual void SendAnswer(const std::vector<uint8_t>& image, uint32_t target_id,
                          uint32_t target_module) = 0;
};

}  // namespace orv
