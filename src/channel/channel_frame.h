// The channel frame, the unit a transport carries (integers little-endian):
//   0  u32  plain length P: the payload length before trimming
//   4  u32  scrambled length S
//   8  S    scrambled block (scrambler.h) of the trimmed payload
// The frame is exactly 8 + S bytes. Trailing zero bytes of the payload are not
// sent; the receiver restores them from P.
#pragma once

#include <cstdint>

#include "channel/channel_buffer.h"
#include "channel/message_receive_data.h"

namespace orv {

class ChannelFrame {
 public:
  static constexpr uint32_t kHeaderSize = 8;
  // No plain length above this is accepted: the largest record carried is the
  // 14013-byte DataTransmitionEvent, and the receiver allocates P bytes.
  static constexpr uint32_t kMaxPlainLength = 15000;

  // 1 + the index of the last non-zero byte; 1 when every byte is zero.
  static uint32_t TrimmedLength(const uint8_t* data, uint32_t length);

  // Frames `length` bytes at `data` (set, length > 0) for `port` (the port only
  // goes into the Debug line). False only when the frame cannot be built.
  static bool Encode(const uint8_t* data, uint32_t length, uint32_t port,
                     ChannelBuffer* frame);

  // Checks a received frame of `size` bytes and restores its P plain bytes,
  // trailing zeros included. Logs one Error line for each refusal.
  static bool Decode(const uint8_t* frame, uint32_t size, uint32_t port,
                     ChannelBuffer* payload);
  // Decode of a received event's bytes. A frame the event had to cut
  // (ReceivedLength() above its capacity) fails the length check whatever
  // its header says: its bytes are not all there.
  static bool Decode(const MessageReceiveData& event, ChannelBuffer* payload);

 private:
  // `received`: the length the frame arrived with, `size` of which are at
  // `frame`.
  static bool DecodeReceived(const uint8_t* frame, uint32_t size, uint32_t received,
                             uint32_t port, ChannelBuffer* payload);
};

}  // namespace orv
