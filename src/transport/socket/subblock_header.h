// The piece header that leads every piece of a block in a datagram: 32 bytes,
// little-endian, no padding. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv {

struct subblock_header_t {
  uint64_t block_id;         // the receiver's only key for the block
  uint32_t block_length;     // length of the whole block
  uint32_t buffer_length;    // length of the whole block; sizes the receiver's buffer
  uint32_t subblock_count;   // pieces in the block
  uint32_t subblock_index;   // 0-based number of this piece
  uint32_t subblock_offset;  // where this piece's bytes go inside the block
  uint32_t subblock_length;  // data bytes following the header
};

constexpr size_t kSubblockHeaderSize = 32;
// Data bytes per piece the sender writes, and the largest datagram it sends.
constexpr uint32_t kSubblockMaxLength = 1200;
constexpr size_t kDatagramMaxSize = kSubblockHeaderSize + kSubblockMaxLength;

// Reads a header from the first 32 of `available` bytes; false when fewer remain.
bool read_subblock_header(const uint8_t* data, size_t available,
                          subblock_header_t* out);
// Writes the 32 header bytes; false when `capacity` is below 32.
bool write_subblock_header(const subblock_header_t& header, uint8_t* out,
                           size_t capacity);

}  // namespace orv
