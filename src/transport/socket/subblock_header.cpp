/*
 * Converts the piece header between its struct and its 32 wire bytes, field by field at fixed
 * offsets, so neither struct padding nor host byte order reaches the wire; both functions must use
 * the same offsets.
 */
#include "transport/socket/subblock_header.h"

#include "base/little_endian.h"

namespace orv {

bool read_subblock_header(const uint8_t* data, size_t available,
                          subblock_header_t* out) {
  if (data == nullptr || out == nullptr || available < kSubblockHeaderSize) {
    return false;
  }
  // The low half comes first: bytes 01 00 00 00 02 00 00 00 give 0x0000000200000001. The cast must
  // precede the shift, since shifting a 32-bit value by 32 is undefined.
  out->block_id = static_cast<uint64_t>(LoadU32(data)) |
                  static_cast<uint64_t>(LoadU32(data + 4)) << 32;
  out->block_length = LoadU32(data + 8);
  out->buffer_length = LoadU32(data + 12);
  out->subblock_count = LoadU32(data + 16);
  out->subblock_index = LoadU32(data + 20);
  out->subblock_offset = LoadU32(data + 24);
  out->subblock_length = LoadU32(data + 28);
  return true;
}

bool write_subblock_header(const subblock_header_t& header, uint8_t* out,
                           size_t capacity) {
  if (out == nullptr || capacity < kSubblockHeaderSize) return false;
  StoreU32(out, static_cast<uint32_t>(header.block_id));
  StoreU32(out + 4, static_cast<uint32_t>(header.block_id >> 32));
  StoreU32(out + 8, header.block_length);
  StoreU32(out + 12, header.buffer_length);
  StoreU32(out + 16, header.subblock_count);
  StoreU32(out + 20, header.subblock_index);
  StoreU32(out + 24, header.subblock_offset);
  StoreU32(out + 28, header.subblock_length);
  return true;
}

}  // namespace orv
