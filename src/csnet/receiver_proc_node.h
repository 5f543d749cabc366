// IReceiverProcNode: what a node hands its incoming user messages to.
#pragma once

#include <cstdint>

namespace orv {

class IReceiverProcNode {
 public:
  virtual ~IReceiverProcNode() {}
  // One incoming message's wire bytes, valid only during the call. Runs on
  // the receiving node's service thread.
  virtual void OnReceiveMessage(const uint8_t* data, uint32_t length) = 0;
};

}  // namespace orv
