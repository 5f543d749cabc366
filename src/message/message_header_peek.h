// Reads the header fields of a received image without building a message,
// for log lines and dispatch before anything is decoded.
#pragma once

#include <cstdint>

namespace orv {

struct MessageHeaderPeek {
  bool is_response = false;
  uint32_t command = 0;
  uint32_t sequence = 0;
  uint32_t source_id = 0;
  uint32_t source_module = 0;
};

// Takes each field only when `size` covers it whole; fields beyond the
// received bytes (and everything, for null bytes) read as 0/false.
MessageHeaderPeek PeekMessageHeader(const void* bytes, uint32_t size);

}  // namespace orv
