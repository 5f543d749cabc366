// Reassembly of blocks from datagrams of pieces. A datagram holds one or more
// pieces back to back; a block is complete when all its distinct pieces have
// arrived, in any order. Three tables keyed by block id hold each partial
// block (in all three or in none). Platform-free; used on one thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <utility>

#include "transport/socket/subblock_header.h"

namespace orv {

struct block_progress_t {
  explicit block_progress_t(uint32_t count);
  uint32_t subblock_count;          // from the block's first piece
  uint32_t received;                // distinct pieces so far
  std::unique_ptr<uint8_t[]> flags; // one received flag (0 or 1) per piece
};

class socket_receiver_t {
 public:
  // Largest block a frame can make; larger ones are refused by the header check.
  static constexpr uint32_t kMaxBlockLength = 15000;
  // Partial blocks held at once; beyond this the oldest is dropped.
  static constexpr size_t kMaxPartialBlocks = 64;

  // Processes one datagram that arrived on the listen socket of `port`.
  // A failure abandons the rest of the datagram; earlier pieces stay recorded.
  bool receive(uint32_t port, const uint8_t* data, uint32_t length);
  // Drops every partial block; false when there were some.
  bool clear();
  // Partial blocks held now.
  size_t block_count() const { return info_.size(); }

 protected:
  socket_receiver_t() = default;
  ~socket_receiver_t() = default;
  socket_receiver_t(const socket_receiver_t&) = delete;
  socket_receiver_t& operator=(const socket_receiver_t&) = delete;

  // A block is complete. `buffer` is valid only during the call. Runs on the
  // thread that called receive.
  virtual bool on_block_received(uint32_t port, const uint8_t* buffer,
                                 uint32_t buffer_length, uint32_t block_length) = 0;

  bool _update_block(const subblock_header_t& header);
  bool _update_subblock(const subblock_header_t& header, const uint8_t* piece);
  bool _check_header(const subblock_header_t& header);

 private:
  void _drop_oldest_block();
  void _remove_block(uint64_t block_id);

  std::map<uint64_t, std::unique_ptr<block_progress_t>> progress_;
  std::map<uint64_t, std::pair<uint32_t, uint32_t>> info_;  // (block_length, buffer_length)
  std::map<uint64_t, std::unique_ptr<uint8_t[]>> buffers_;
  std::deque<uint64_t> arrival_;  // partial blocks, oldest first
};

}  // namespace orv
