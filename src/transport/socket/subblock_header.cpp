#include "transport/socket/subblock_header.h"

namespace orv {

namespace {

uint32_t Read32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

void Write32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

bool read_subblock_header(const uint8_t* data, size_t available,
                          subblock_header_t* out) {
  if (data == nullptr || out == nullptr || available < kSubblockHeaderSize) {
    return false;
  }
  out->block_id = static_cast<uint64_t>(Read32(data)) |
                  static_cast<uint64_t>(Read32(data + 4)) << 32;
  out->block_length = Read32(data + 8);
  out->buffer_length = Read32(data + 12);
  out->subblock_count = Read32(data + 16);
  out->subblock_index = Read32(data + 20);
  out->subblock_offset = Read32(data + 24);
  out->subblock_length = Read32(data + 28);
  return true;
}

bool write_subblock_header(const subblock_header_t& header, uint8_t* out,
                           size_t capacity) {
  if (out == nullptr || capacity < kSubblockHeaderSize) return false;
  Write32(out, static_cast<uint32_t>(header.block_id));
  Write32(out + 4, static_cast<uint32_t>(header.block_id >> 32));
  Write32(out + 8, header.block_length);
  Write32(out + 12, header.buffer_length);
  Write32(out + 16, header.subblock_count);
  Write32(out + 20, header.subblock_index);
  Write32(out + 24, header.subblock_offset);
  Write32(out + 28, header.subblock_length);
  return true;
}

}  // namespace orv
