// The header of every record the nodes exchange through a channel:
//   0  u32  record id (0x1001, 0x1002: heartbeat records; 0xF000: user data)
//   4  u32  always 0xFFFFFFFF; no receiver reads it
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/little_endian.h"

namespace orv {

class PPNetEvent {
 public:
  static constexpr uint32_t kHeaderSize = 8;
  static constexpr uint32_t kFiller = 0xFFFFFFFFu;

  // Writes the 8 header bytes at `out`.
  static void WriteHeader(uint8_t* out, uint32_t record_id) {
    StoreU32(out, record_id);
    StoreU32(out + 4, kFiller);
  }

  // The record id of `size` received bytes; false when they hold no header.
  static bool ReadRecordId(const uint8_t* record, size_t size, uint32_t* id) {
    return size >= kHeaderSize && LoadU32(record, size, 0, id);
  }
};

}  // namespace orv
