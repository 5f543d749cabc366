// DirectMessageSink: whoever takes received messages on the thread that reads
// them, instead of having them delivered on the node's service thread: a
// client's wait that reads its answer itself (CClientServerResponser::
// ReceiveDirect, ModuleResponseWaiter).
#pragma once

#include <cstdint>

namespace orv {

class DirectMessageSink {
 public:
  // The reading thread: one message's wire bytes, valid only during the
  // call. True when taken; a message not taken is delivered as usual, on the
  // node's service thread.
  virtual bool OfferMessage(const uint8_t* data, uint32_t length) = 0;
  // True once the sink has what it reads for: the reading stops there.
  virtual bool Satisfied() const = 0;

 protected:
  ~DirectMessageSink() = default;
};

}  // namespace orv
