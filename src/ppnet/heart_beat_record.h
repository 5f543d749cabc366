// The heartbeat a protege sends its protector, exactly 12 bytes
// (little-endian u32): record id 0x1002, 0xFFFFFFFF, the sender's node id.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv {

class HeartBeatRecord {
 public:
  static constexpr uint32_t kRecordId = 0x1002;  // PPNET_HEARTBEAT
  static constexpr uint32_t kSize = 12;

  uint32_t sender_id = 0;

  // False unless the bytes are exactly kSize long with this record id.
  static bool Parse(const uint8_t* bytes, size_t size, HeartBeatRecord* out);
  void Write(uint8_t (&out)[kSize]) const;
};

}  // namespace orv
