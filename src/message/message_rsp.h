// Response base: the 24-byte common header plus Result, 28 bytes.
#pragma once

#include "message/in_message.h"

namespace orv {

class MessageRsp : public INMessage {
 public:
  static constexpr uint32_t kResultOffset = 24;
  static constexpr uint32_t kHeaderSize = 28;

  // The empty answer object that a wait fills: every field 0.
  MessageRsp();
  // The answer to `request`: its command and sequence number, `result`.
  MessageRsp(const INMessage& request, uint32_t result);

  uint32_t GetResult() const;
  void SetResult(uint32_t result);

  // A bare response accepts only an image of exactly GetSize() bytes.
  bool Decode(const void* bytes, uint32_t size) override;
  const uint8_t* GetData() override;
  uint32_t GetSize() const override;

 protected:
  explicit MessageRsp(uint32_t image_size);
  MessageRsp(const INMessage& request, uint32_t result, uint32_t image_size);

  // The common header and Result from an image of at least kHeaderSize bytes.
  void ReadResponseHeader(const uint8_t* bytes);
};

}  // namespace orv
