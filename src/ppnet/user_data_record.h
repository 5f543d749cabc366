// Reading a received user message (a DataTransmitionEvent image, record id
// 0xF000): exactly 14013 bytes whose data length field does not exceed the
// record's 14001 data bytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv {

class UserDataRecord {
 public:
  // On success `data` points into `bytes` (valid as long as they are) and
  // `length` is the data length field.
  static bool Parse(const uint8_t* bytes, size_t size, const uint8_t** data, uint32_t* length);
};

}  // namespace orv
