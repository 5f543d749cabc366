/*
 * Each bool accessor checks its whole range with Has before touching memory, so a refused call
 * returns false and changes neither the segment nor the caller's output. In a 12-byte view, a U32
 * at offset 8 passes, while one at 9 fails because only 3 bytes remain.
 */
#include "registry/segment_span.h"

#include <cstring>

#include "base/little_endian.h"

namespace orv {

bool SegmentReader::U32(size_t offset, uint32_t* value) const {
  if (!Has(offset, 4)) return false;
  *value = LoadU32(data_ + offset);
  return true;
}

// A stored 0 and an offset outside the view look the same here; use U32 where the difference
// matters.
uint32_t SegmentReader::U32Or0(size_t offset) const {
  uint32_t value = 0;
  return U32(offset, &value) ? value : 0;
}

bool SegmentReader::Byte(size_t offset, uint8_t* value) const {
  if (!Has(offset, 1)) return false;
  *value = data_[offset];
  return true;
}

bool SegmentReader::Read(size_t offset, void* out, size_t length) const {
  if (!Has(offset, length)) return false;
  if (length) std::memcpy(out, data_ + offset, length);
  return true;
}

bool SegmentReader::Equals(size_t offset, const void* bytes,
                           size_t length) const {
  if (!Has(offset, length)) return false;
  return length == 0 || std::memcmp(data_ + offset, bytes, length) == 0;
}

bool SegmentWriter::SetU32(size_t offset, uint32_t value) {
  if (!Has(offset, 4)) return false;
  StoreU32(MutableData() + offset, value);
  return true;
}

bool SegmentWriter::Write(size_t offset, const void* bytes, size_t length) {
  if (!Has(offset, length)) return false;
  // memmove lets `bytes` lie inside this same segment and overlap the target.
  if (length) std::memmove(MutableData() + offset, bytes, length);
  return true;
}

bool SegmentWriter::Fill(size_t offset, uint8_t byte, size_t length) {
  if (!Has(offset, length)) return false;
  if (length) std::memset(MutableData() + offset, byte, length);
  return true;
}

}  // namespace orv
