// Bounds-checked little-endian access to the bytes of a shared segment. Any
// local process can write into a segment, so every read and write is checked
// against the view it was given and simply fails outside it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv {

class SegmentReader {
 public:
  SegmentReader(const uint8_t* data, size_t size)
      : data_(data), size_(data ? size : 0) {}

  size_t Size() const { return size_; }

  // True when [offset, offset + length) lies inside the view.
  bool Has(size_t offset, size_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  bool U32(size_t offset, uint32_t* value) const;
  // 0 outside the view.
  uint32_t U32Or0(size_t offset) const;
  bool Byte(size_t offset, uint8_t* value) const;
  bool Read(size_t offset, void* out, size_t length) const;
  // Compares `length` bytes at `offset` with `bytes`; false outside the view.
  bool Equals(size_t offset, const void* bytes, size_t length) const;

 protected:
  const uint8_t* data_;
  size_t size_;
};

class SegmentWriter : public SegmentReader {
 public:
  SegmentWriter(uint8_t* data, size_t size) : SegmentReader(data, size) {}

  bool SetU32(size_t offset, uint32_t value);
  bool Write(size_t offset, const void* bytes, size_t length);
  bool Fill(size_t offset, uint8_t byte, size_t length);

 private:
  uint8_t* MutableData() const { return const_cast<uint8_t*>(data_); }
};

}  // namespace orv
