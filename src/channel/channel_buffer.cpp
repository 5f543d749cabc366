/*
 * Allocates without throwing, so callers learn of exhausted memory from the result.
 */
#include "channel/channel_buffer.h"

#include <new>

namespace orv {

bool ChannelBuffer::Allocate(uint32_t size) {
  // Size 0 still takes one byte, so null means failure and nothing else.
  bytes_.reset(new (std::nothrow) uint8_t[size == 0 ? 1 : size]());
  size_ = bytes_ ? size : 0;
  return bytes_ != nullptr;
}

}  // namespace orv
