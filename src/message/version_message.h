// What the request and the response wrappers share (VersionMessageReq,
// VersionMessageRsp): a payload record held as a plain record (GetPayload)
// and written into the wire image by GetData, and the decoding of a received
// image. `Base` is MessageReq or MessageRsp, whose header it reads.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>

#include "message/message_payload.h"
#include "message/message_rsp.h"

namespace orv {

template <class Base, class Payload>
class VersionMessage : public Base {
 public:
  using PayloadType = Payload;
  static constexpr uint32_t kSize = message_payload::ImageSize(Base::kHeaderSize, Payload::kSize);

  Payload& GetPayload() { return payload_; }
  const Payload& GetPayload() const { return payload_; }

  // Refuses (false, nothing changed) an image shorter than the header;
  // otherwise takes the header (a response's with its Result) and as much
  // payload as the image holds.
  bool Decode(const void* bytes, uint32_t size) override {
    if (bytes == nullptr || size < Base::kHeaderSize) return false;
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    if constexpr (std::is_base_of<MessageRsp, Base>::value) {
      this->ReadResponseHeader(in);
    } else {
      this->ReadCommonHeader(in);
    }
    message_payload::DecodeInto(payload_, this->Image() + Base::kHeaderSize,
                                in + Base::kHeaderSize, size - Base::kHeaderSize);
    return true;
  }

  const uint8_t* GetData() override {
    payload_.Write(this->Image() + Base::kHeaderSize);
    return this->Image();
  }

  uint32_t GetSize() const override { return kSize; }

 protected:
  template <class... Args>
  explicit VersionMessage(Args&&... args) : Base(std::forward<Args>(args)...) {}

 private:
  Payload payload_{};
};

}  // namespace orv
