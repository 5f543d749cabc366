// Internal events: heap objects that a transport (or a node) hands to its
// receiver's dispatcher, CIPCChannelReceiverT::OnReceiveMessage, which owns
// and deletes each one after handling it. Plain C++, never on the wire.
#pragma once

#include <cstdint>

namespace orv {

class MessageBase {
 public:
  explicit MessageBase(uint32_t event_id) : event_id_(event_id) {}
  virtual ~MessageBase() = default;
  MessageBase(const MessageBase&) = delete;
  MessageBase& operator=(const MessageBase&) = delete;

  uint32_t EventId() const { return event_id_; }

 private:
  uint32_t event_id_;
};

}  // namespace orv
