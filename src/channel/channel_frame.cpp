#include "channel/channel_frame.h"

#include <cstring>

#include "base/address_bits.h"
#include "base/little_endian.h"
#include "channel/scrambler.h"
#include "diag/tracer.h"

namespace orv {

namespace {
// The lines belong to the template steps that call these.
const char kSendData[] = "CIPCChannelSenderT::_SendData";
const char kReceiveData[] = "CIPCChannelReceiverT::_OnMessageReceiveData";
}  // namespace

uint32_t ChannelFrame::TrimmedLength(const uint8_t* data, uint32_t length) {
  // A record is mostly trailing zeros (a 14013-byte event carrying a few
  // hundred bytes): skip them a block at a time, never below the first byte.
  // Only whether a word is zero matters, so its byte order does not.
  constexpr uint32_t kBlock = 32;
  uint32_t t = length;
  while (t > kBlock) {
    const uint8_t* block = data + t - kBlock;
    uint32_t any = 0;
    for (uint32_t i = 0; i < kBlock; i += 4) {
      uint32_t word;
      std::memcpy(&word, block + i, sizeof word);
      any |= word;
    }
    if (any != 0) break;
    t -= kBlock;
  }
  while (t > 1 && data[t - 1] == 0) --t;
  return t;
}

bool ChannelFrame::Encode(const uint8_t* data, uint32_t length, uint32_t port,
                          ChannelBuffer* frame) {
  if (data == nullptr || length == 0) return false;
  const uint32_t trimmed = TrimmedLength(data, length);
  uint32_t capacity = 0;
  if (!EncryptBuffer(data, trimmed, nullptr, &capacity)) return false;
  // capacity is trimmed + 16; a frame must still fit its u32 length words.
  if (capacity > UINT32_MAX - kHeaderSize || !frame->Allocate(capacity + kHeaderSize)) {
    return false;
  }
  uint32_t scrambled = capacity;
  if (!EncryptBuffer(data, trimmed, frame->Data() + kHeaderSize, &scrambled) ||
      scrambled > capacity) {
    return false;
  }
  ORV_LOG_AS(kSendData, kTraceDebug, "[!IPC-CST-SD!] (%u,%u,%u),port = %u\n",
             length, trimmed, scrambled, port);
  StoreU32(frame->Data(), length);
  StoreU32(frame->Data() + 4, scrambled);
  frame->SetSize(scrambled + kHeaderSize);
  return true;
}

bool ChannelFrame::Decode(const uint8_t* frame, uint32_t size, uint32_t port,
                          ChannelBuffer* payload) {
  return DecodeReceived(frame, size, size, port, payload);
}

bool ChannelFrame::Decode(const MessageReceiveData& event, ChannelBuffer* payload) {
  return DecodeReceived(event.Data(), event.Length(), event.ReceivedLength(), event.Port(),
                        payload);
}

bool ChannelFrame::DecodeReceived(const uint8_t* frame, uint32_t size, uint32_t received,
                                  uint32_t port, ChannelBuffer* payload) {
  uint32_t plain = 0;
  uint32_t scrambled = 0;
  if (size < kHeaderSize ||
      !LoadU32(frame, size, 0, &plain) ||
      !LoadU32(frame, size, 4, &scrambled)) {
    ORV_LOG_AS(kReceiveData, kTraceError,
               "[!IPC-CRT-OMRD!] Invalid Data Pointer,%08x,%u\n",
               AddressBits(frame), size);
    return false;
  }
  ORV_LOG_AS(kReceiveData, kTraceDebug, "[!IPCCR-OMRD!] (%u,%u,%u),port = %u\n",
             size, plain, scrambled, port);
  // A frame is exactly 8 + S bytes as it arrived, not as far as it was kept.
  if (static_cast<uint64_t>(scrambled) + kHeaderSize != size || received != size ||
      plain > kMaxPlainLength) {
    ORV_LOG_AS(kReceiveData, kTraceError, "[!IPC-CRT-OMRD!] Invalid Data,%u,%u,%u",
               size, plain, scrambled);
    return false;
  }
  const uint8_t* block = frame + kHeaderSize;
  uint32_t decoded = 0;
  if (!DecryptBuffer(block, scrambled, nullptr, &decoded)) decoded = 0;
  if (decoded == 0 || decoded > plain) {
    ORV_LOG_AS(kReceiveData, kTraceError,
               "[!IPC-CRT-OMRD!] Decrypt Failed,%u,%u,%u\n", decoded, plain,
               scrambled);
    return false;
  }
  // Bytes decoded .. plain-1 stay zero: the trailing zeros the sender trimmed.
  if (!payload->Allocate(plain)) return false;
  uint32_t written = decoded;
  if (!DecryptBuffer(block, scrambled, payload->Data(), &written) ||
      written != decoded) {
    ORV_LOG_AS(kReceiveData, kTraceError,
               "[!IPC-CRT-OMRD!] Decrypt Failed,%u,%u,%u\n", written, plain,
               scrambled);
    return false;
  }
  return true;
}

}  // namespace orv
