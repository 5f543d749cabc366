// One received channel frame, copied out of the transport's buffer. The port is
// the local port the frame arrived on (the receiving window's handle value or
// the UDP listen port), never the sender's.
#pragma once

#include <cstdint>

#include "channel/message_base.h"

namespace orv {

class MessageReceiveData : public MessageBase {
 public:
  static constexpr uint32_t kEventId = 200;
  static constexpr uint32_t kCapacity = 15000;

  // Keeps at most kCapacity bytes; a longer frame is cut, and the length it
  // came with is kept so that the frame check refuses it. A null `data`
  // gives an empty event.
  MessageReceiveData(uint32_t port, const void* data, uint32_t length);

  uint32_t Port() const { return port_; }
  // The bytes kept, at Data().
  uint32_t Length() const { return length_; }
  const uint8_t* Data() const { return data_; }
  // The length the transport handed over; above Length() when it was cut.
  uint32_t ReceivedLength() const { return received_length_; }

 private:
  uint32_t length_;
  uint32_t port_;
  uint32_t received_length_;
  uint8_t data_[kCapacity];
};

}  // namespace orv
