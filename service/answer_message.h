// A response built by the service, held as its finished wire image, so that
// it can go through a node's SendMessageTo. Platform-free.
#pragma once

#include <cstdint>
#include <vector>

#include "message/in_message.h"

namespace orv {

class AnswerMessage : public INMessage {
 public:
  // `image` is a complete response image of at least the response header.
  explicit AnswerMessage(const std::vector<uint8_t>& image);

  // Takes exactly GetSize() bytes; anything else is refused.
  bool Decode(const void* bytes, uint32_t size) override;
  const uint8_t* GetData() override { return Image(); }
  uint32_t GetSize() const override { return size_; }

 private:
  uint32_t size_;
};

}  // namespace orv
