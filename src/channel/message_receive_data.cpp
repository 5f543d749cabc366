#include "channel/message_receive_data.h"

#include <cstring>

namespace orv {

MessageReceiveData::MessageReceiveData(uint32_t port, const void* data,
                                       uint32_t length)
    : MessageBase(kEventId), length_(0), port_(port), received_length_(0) {
  if (data == nullptr) return;
  received_length_ = length;
  length_ = length > kCapacity ? kCapacity : length;
  std::memcpy(data_, data, length_);
}

}  // namespace orv
