// The record with which a node asks another node to protect it, exactly 20
// bytes (little-endian u32):
//   0  record id 0x1001     8  protege node id      16  protege process id
//   4  0xFFFFFFFF          12  protector node id
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv {

class ProtectedProcessRecord {
 public:
  static constexpr uint32_t kRecordId = 0x1001;  // PPNET_PROTECTED_PROCESS
  static constexpr uint32_t kSize = 20;

  uint32_t protege_id = 0;
  uint32_t protector_id = 0;
  uint32_t protege_process_id = 0;

  // Reads a received record; false unless it is exactly kSize bytes with this
  // record id.
  static bool Parse(const uint8_t* bytes, size_t size, ProtectedProcessRecord* out);
  // The wire image.
  void Write(uint8_t (&out)[kSize]) const;
};

}  // namespace orv
