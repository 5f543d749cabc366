// A request whose payload record is `Payload` and whose command is `command`.
// The payload is held as a plain record (GetPayload) and written into the
// wire image by GetData.
#pragma once

#include <cstdint>

#include "message/message_payload.h"
#include "message/message_req.h"

namespace orv {

template <class Payload, uint32_t command>
class VersionMessageReq : public MessageReq {
 public:
  using PayloadType = Payload;
  static constexpr uint32_t kCommand = command;
  static constexpr uint32_t kSize =
      message_payload::ImageSize(kHeaderSize, Payload::kSize);

  // Header from MessageReq(command), every payload field zero.
  VersionMessageReq() : MessageReq(command, kSize) {}

  Payload& GetPayload() { return payload_; }
  const Payload& GetPayload() const { return payload_; }

  // Refuses (false, nothing changed) an image shorter than the header;
  // otherwise takes the header and as much payload as the image holds.
  bool Decode(const void* bytes, uint32_t size) override {
    if (bytes == nullptr || size < kHeaderSize) return false;
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    ReadCommonHeader(in);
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
