/*
 * Copies a payload into the event's own array, so the event no longer depends on the caller's
 * buffer.
 */
#include "channel/message_data_base.h"

#include <cstring>

namespace orv {

MessageDataBase::MessageDataBase(uint32_t event_id, const void* data,
                                 uint32_t length)
    : MessageBase(event_id), length_(0) {
  // length_ stays 0 on this path and data_ is left unset.
  if (data == nullptr || length > kCapacity) return;
  length_ = length;
  std::memcpy(data_, data, length_);
}

}  // namespace orv
