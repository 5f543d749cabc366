// A response whose payload record is `Payload`. It has no fixed command: the
// command comes from the request it answers or from the received image.
#pragma once

#include <cstdint>

#include "message/message_payload.h"
#include "message/message_rsp.h"

namespace orv {

template <class Payload>
class VersionMessageRsp : public MessageRsp {
 public:
  using PayloadType = Payload;
  static constexpr uint32_t kSize =
      message_payload::ImageSize(kHeaderSize, Payload::kSize);

  // The empty answer object: header from MessageRsp(), payload zero.
  VersionMessageRsp() : MessageRsp(kSize) {}
  // The answer to `request` (its command and sequence number), payload zero.
  VersionMessageRsp(const INMessage& request, uint32_t result)
      : MessageRsp(request, result, kSize) {}

  Payload& GetPayload() { return payload_; }
  const Payload& GetPayload() const { return payload_; }

  // Refuses (false, nothing changed) an image shorter than the header;
  // otherwise takes the header, Result and as much payload as the image holds.
  bool Decode(const void* bytes, uint32_t size) override {
    if (bytes == nullptr || size < kHeaderSize) return false;
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    ReadResponseHeader(in);
    message_payload::DecodeInto(payload_, Image() + kHeaderSize,
                                in + kHeaderSize, size - kHeaderSize);
    return true;
  }

  const uint8_t* GetData() override {
    payload_.Write(Image() + kHeaderSize);
    return Image();
  }

  uint32_t GetSize() const override { return kSize; }

 private:
  Payload payload_{};
};

}  // namespace orv
