// An owned, zero-filled byte buffer for frames and restored payloads.
#pragma once

#include <cstdint>
#include <memory>

namespace orv {

// Size() bytes at Data().
class ChannelBuffer {
 public:
  ChannelBuffer() = default;
  // Zero-filled; false when the memory cannot be had.
  bool Allocate(uint32_t size);
  void SetSize(uint32_t size) { size_ = size; }  // never above the allocation
  uint8_t* Data() { return bytes_.get(); }
  const uint8_t* Data() const { return bytes_.get(); }
  uint32_t Size() const { return size_; }

 private:
  std::unique_ptr<uint8_t[]> bytes_;
  uint32_t size_ = 0;
};

}  // namespace orv
