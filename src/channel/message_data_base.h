// An event that carries a copy of up to 15000 bytes under an event id chosen by
// the subclass.
#pragma once

#include <cstdint>

#include "channel/message_base.h"

namespace orv {

class MessageDataBase : public MessageBase {
 public:
  static constexpr uint32_t kCapacity = 15000;

  // Copies the bytes only when `data` is set and `length` is at most
  // kCapacity; otherwise the event is empty (length 0).
  MessageDataBase(uint32_t event_id, const void* data, uint32_t length);

  uint32_t Length() const { return length_; }
  const uint8_t* Data() const { return data_; }

 private:
  uint32_t length_;
  uint8_t data_[kCapacity];
};

}  // namespace orv
