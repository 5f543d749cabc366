// Request base: the 24-byte header, command given, the next sequence number.
#pragma once

#include "message/in_message.h"

namespace orv {

class MessageReq : public INMessage {
 public:
  static constexpr uint32_t kHeaderSize = 24;

  explicit MessageReq(uint32_t command);

  // A bare request accepts only an image of exactly GetSize() bytes.
  bool Decode(const void* bytes, uint32_t size) override;
  const uint8_t* GetData() override;
  uint32_t GetSize() const override;

 protected:
  MessageReq(uint32_t command, uint32_t image_size);
};

}  // namespace orv
