// A request that a thread of this process posts to its own receiver; it reaches
// the receiver's OnRequest on the receive thread.
#pragma once

#include <cstdint>

#include "channel/message_data_base.h"

namespace orv {

class MessageRequestData : public MessageDataBase {
 public:
  static constexpr uint32_t kEventId = 1300;

  MessageRequestData(const void* data, uint32_t length)
      : MessageDataBase(kEventId, data, length) {}
};

}  // namespace orv
