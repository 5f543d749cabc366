/*
 * Cuts a frame into pieces and hands them in order to send_datagram, each behind a header that
 * repeats the frame's id, lengths and piece count. A receiver can therefore open the block from
 * whichever piece arrives first.
 */
#include "transport/socket/socket_sender.h"

#include <cstring>

#include "diag/tracer.h"
#include "transport/socket/block_id.h"
#include "transport/socket/subblock_header.h"

namespace orv {

bool socket_sender_t::SendDataByPort(const void* data, uint32_t length,
                                     uint32_t port) {
  ORV_TRACE_SCOPE("socket_sender_t::SendDataByPort");
  const uint8_t* frame = static_cast<const uint8_t*>(data);
  if (frame == nullptr) length = 0;  // nothing to read from
  subblock_header_t header{};
  // Made once per frame, since the shared id is what ties the pieces together.
  header.block_id = make_block_id();
  header.block_length = length;
  header.buffer_length = length;
  // Rounds up: 1201 bytes give 2400 / 1200 = 2 pieces. The 64-bit sum cannot wrap for lengths near
  // the 32-bit limit.
  header.subblock_count = static_cast<uint32_t>(
      (static_cast<uint64_t>(length) + kSubblockMaxLength - 1) / kSubblockMaxLength);
  uint8_t datagram[kDatagramMaxSize];
  uint32_t offset = 0;
  uint32_t index = 0;
  while (offset < length) {
    uint32_t piece = length - offset;
    if (piece > kSubblockMaxLength) piece = kSubblockMaxLength;
    header.subblock_index = index;
    header.subblock_offset = offset;
    header.subblock_length = piece;
    write_subblock_header(header, datagram, sizeof datagram);
    std::memcpy(datagram + kSubblockHeaderSize, frame + offset, piece);
    // The result is not used: a lost piece shows only at the receiver.
    send_datagram(datagram, static_cast<uint32_t>(kSubblockHeaderSize) + piece, port);
    offset += piece;
    ++index;
  }
  return true;
}

bool socket_sender_t::SendDataByPortSync(const void* data, uint32_t length,
                                         uint32_t port) {
  ORV_TRACE_SCOPE("socket_sender_t::SendDataByPortSync");
  return SendDataByPort(data, length, port);
}

}  // namespace orv
