/*
 * Rebuilds blocks from datagrams. receive walks the pieces of one datagram, checks each header,
 * opens a record for an unknown block id, copies the piece into the block's buffer and hands that
 * buffer over once the count of distinct pieces is reached. The three tables and the arrival_
 * queue change together, so an id held in the tables also has its place in the queue.
 * _check_header must run before the two update methods, which allocate and compute offsets from
 * the fields it has bounded. A partial block leaves by completion, by the cap on partial blocks or
 * by clear.
 */
#include "transport/socket/socket_receiver.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/address_bits.h"
#include "diag/tracer.h"

namespace orv {

block_progress_t::block_progress_t(uint32_t count)
    : subblock_count(count), received(0) {}

// Pieces of 4 and 6 bytes move position 0, 32, 36, 68, 74, and the loop ends at length 74. One
// datagram may mix pieces of several blocks, and blocks completed before a bad piece have already
// been delivered when false is returned.
bool socket_receiver_t::receive(uint32_t port, const uint8_t* data,
                                uint32_t length) {
  ORV_TRACE_SCOPE("socket_receiver_t::receive");
  // Null data counts as an empty datagram, which succeeds without touching any table.
  if (data == nullptr) length = 0;
  uint32_t position = 0;
  while (position < length) {
    if (length - position < kSubblockHeaderSize) {
      ORV_LOG(kTraceError, "[!PSR-R!] recv data is too short,(%d,%d)\n",
              static_cast<int>(position), static_cast<int>(length));
      return false;
    }
    subblock_header_t header;
    read_subblock_header(data + position, length - position, &header);
    position += kSubblockHeaderSize;
    // The piece length is compared with the bytes left, not added to position, so a huge value
    // cannot wrap past the test.
    if (!_check_header(header) || header.subblock_length > length - position) {
      ORV_LOG(kTraceError,
              "[!!PSR-R!!] recv data not correct,(%lld"
              ",%d,%d,%d,%d,%d,%d)/(%d,%d)",
              static_cast<long long>(header.block_id),
              static_cast<int>(header.block_length),
              static_cast<int>(header.buffer_length),
              static_cast<int>(header.subblock_count),
              static_cast<int>(header.subblock_index),
              static_cast<int>(header.subblock_offset),
              static_cast<int>(header.subblock_length),
              static_cast<int>(position), static_cast<int>(length));
      return false;
    }
    // Only a block's first piece opens a record; later pieces are measured against what that one
    // stated.
    if (info_.find(header.block_id) == info_.end() && !_update_block(header)) {
      return false;
    }
    if (!_update_subblock(header, data + position)) return false;
    auto progress = progress_.find(header.block_id);
    if (progress->second->received == progress->second->subblock_count) {
      // The pair is (block_length, buffer_length), while the callback takes the buffer length
      // first.
      const std::pair<uint32_t, uint32_t> info = info_[header.block_id];
      // The pointer belongs to buffers_, so the call must come before _remove_block. Its result
      // does not affect receive.
      on_block_received(port, buffers_[header.block_id].get(), info.second,
                        info.first);
      // Forgetting the id lets it be used again: a late copy of a piece opens a new block.
      _remove_block(header.block_id);
    }
    position += header.subblock_length;
  }
  return true;
}

bool socket_receiver_t::_check_header(const subblock_header_t& header) {
  ORV_TRACE_SCOPE("socket_receiver_t::_check_header");
  if (header.subblock_length == 0 || header.subblock_count == 0 ||
      header.buffer_length == 0 || header.block_length == 0) {
    return false;
  }
  if (header.subblock_index >= header.subblock_count) return false;
  // No frame is larger than this; bigger blocks would only hold memory.
  if (header.buffer_length > kMaxBlockLength) return false;
  // Every piece holds at least one byte, so more pieces than bytes is no block
  // a sender makes; it would only size the flags beyond the buffer.
  if (header.subblock_count > header.buffer_length) return false;
  // Summed in 64 bits: offset 0xFFFFFFFE plus length 4 would wrap to 2 in 32 bits and pass for a
  // 10-byte buffer.
  const uint64_t end = static_cast<uint64_t>(header.subblock_offset) +
                       header.subblock_length;
  return end <= header.buffer_length;
}

// Everything is allocated before the tables are touched, so a failed allocation leaves no
// half-entered block, though the oldest block may already have been dropped.
bool socket_receiver_t::_update_block(const subblock_header_t& header) {
  ORV_TRACE_SCOPE("socket_receiver_t::_update_block");
  const uint64_t id = header.block_id;
  const bool no_info = info_.find(id) == info_.end();
  const bool no_progress = progress_.find(id) == progress_.end();
  const bool no_buffer = buffers_.find(id) == buffers_.end();
  // receive looked in info_ alone; this also catches an id left behind in one of the other tables.
  if (!no_info || !no_progress || !no_buffer) {
    ORV_LOG(kTraceError, "[!PSR-UB!] not consistent,first = (%d,%d,%d)",
            no_info ? 1 : 0, no_progress ? 1 : 0, no_buffer ? 1 : 0);
    return false;
  }
  // Making room before inserting keeps the number of partial blocks from passing the cap.
  if (arrival_.size() >= kMaxPartialBlocks) _drop_oldest_block();

  std::unique_ptr<block_progress_t> progress(
      new (std::nothrow) block_progress_t(header.subblock_count));
  if (progress) {
    // The trailing parentheses zero the flags, so every piece starts as not received.
    progress->flags.reset(new (std::nothrow) uint8_t[header.subblock_count]());
  }
  // Zeroed because completion counts pieces, not bytes covered; bytes that no piece wrote are
  // delivered as 0.
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[header.buffer_length]());
  if (!progress || !progress->flags || !buffer) {
    ORV_LOG(kTraceError, "[!PSR-UB!] allocate failed.");
    return false;
  }
  info_[id] = std::make_pair(header.block_length, header.buffer_length);
  progress_[id] = std::move(progress);
  buffers_[id] = std::move(buffer);
  arrival_.push_back(id);
  return true;
}

// All tests come before the first change, so a refused piece leaves the block as it was and the
// right piece can still complete it.
bool socket_receiver_t::_update_subblock(const subblock_header_t& header,
                                         const uint8_t* piece) {
  ORV_TRACE_SCOPE("socket_receiver_t::_update_subblock");
  const uint64_t id = header.block_id;
  auto info = info_.find(id);
  auto progress = progress_.find(id);
  auto buffer = buffers_.find(id);
  if (info == info_.end() || progress == progress_.end() ||
      buffer == buffers_.end()) {
    ORV_LOG(kTraceError, "[!PSR-USB!] not consistent,first = (%d,%d,%d)",
            info == info_.end() ? 1 : 0, progress == progress_.end() ? 1 : 0,
            buffer == buffers_.end() ? 1 : 0);
    return false;
  }
  block_progress_t* record = progress->second.get();
  uint8_t* bytes = buffer->second.get();
  if (record == nullptr || record->flags == nullptr || bytes == nullptr) {
    ORV_LOG(kTraceError, "[!PSR-USB!] invalid pointer,%08x,%08x",
            AddressBits(record),
            AddressBits(bytes));
    return false;
  }
  const uint32_t block_length = info->second.first;
  const uint32_t buffer_length = info->second.second;
  // The buffer was sized by the first piece, while _check_header tested this piece against its own
  // buffer_length. Only when the two agree does that range test hold for the real buffer.
  if (header.block_length != block_length ||
      header.buffer_length != buffer_length) {
    ORV_LOG(kTraceError,
            "[!PSR-USB!] recv data not correct,recv (%d,%d)/info (%d,%d)",
            static_cast<int>(header.block_length),
            static_cast<int>(header.buffer_length),
            static_cast<int>(block_length), static_cast<int>(buffer_length));
    return false;
  }
  // A later piece may state a larger count than the first one did; its index
  // has no flag then (reported with -1 in the flag's place).
  if (header.subblock_index >= record->subblock_count) {
    ORV_LOG(kTraceError, "[!PSR-USB!] %d,%d,%d",
            static_cast<int>(record->subblock_count),
            static_cast<int>(record->received), -1);
    return false;
  }
  const uint8_t flag = record->flags[header.subblock_index];
  // A second copy of an index is refused before the copy, so the bytes that came first stay.
  if (flag != 0 || record->received >= record->subblock_count) {
    ORV_LOG(kTraceError, "[!PSR-USB!] %d,%d,%d",
            static_cast<int>(record->subblock_count),
            static_cast<int>(record->received), static_cast<int>(flag));
    return false;
  }
  // Flag and counter change together, which keeps received equal to the number of flags set.
  record->flags[header.subblock_index] = 1;
  ++record->received;
  // _check_header and the length test above keep the piece inside the buffer.
  uint32_t copy = header.subblock_length;
  if (copy > buffer_length - header.subblock_offset) {
    copy = buffer_length - header.subblock_offset;
  }
  std::memcpy(bytes + header.subblock_offset, piece, copy);
  return true;
}

bool socket_receiver_t::clear() {
  ORV_TRACE_SCOPE("socket_receiver_t::clear");
  // Taken before the tables are emptied, since the result reports what they held.
  const bool partial = !progress_.empty() || !info_.empty() || !buffers_.empty();
  if (partial) {
    ORV_LOG(kTraceError, "[!PSR-C!] (%u,%u,%u)",
            static_cast<unsigned>(progress_.size()),
            static_cast<unsigned>(info_.size()),
            static_cast<unsigned>(buffers_.size()));
  }
  progress_.clear();
  info_.clear();
  buffers_.clear();
  arrival_.clear();
  return !partial;
}

void socket_receiver_t::_drop_oldest_block() {
  ORV_TRACE_NAME("socket_receiver_t::_update_block");
  // Needs a non-empty queue; _update_block calls this only when the cap is reached.
  const uint64_t id = arrival_.front();
  auto progress = progress_.find(id);
  const uint32_t received =
      progress != progress_.end() && progress->second ? progress->second->received : 0;
  const uint32_t count =
      progress != progress_.end() && progress->second ? progress->second->subblock_count : 0;
  ORV_LOG(kTraceError, "[!PSR-UB!] too many blocks,drop %lld,(%d,%d)",
          static_cast<long long>(id), static_cast<int>(received),
          static_cast<int>(count));
  _remove_block(id);
}

void socket_receiver_t::_remove_block(uint64_t block_id) {
  progress_.erase(block_id);
  info_.erase(block_id);
  buffers_.erase(block_id);
  // A completed block can stand anywhere in the queue, hence the search. An id left here would
  // count towards the cap and later be dropped in place of a block still held.
  auto it = std::find(arrival_.begin(), arrival_.end(), block_id);
  if (it != arrival_.end()) arrival_.erase(it);
}

}  // namespace orv
