// A timer tick for the receiver: the caller's timer id (the transport's window
// timer id minus 1000).
#pragma once

#include <cstdint>

#include "channel/message_base.h"

namespace orv {

class MessageTimer : public MessageBase {
 public:
  static constexpr uint32_t kEventId = 100;

  explicit MessageTimer(uint32_t timer_id)
      : MessageBase(kEventId), timer_id_(timer_id) {}

  uint32_t TimerId() const { return timer_id_; }

 private:
  uint32_t timer_id_;
};

}  // namespace orv
