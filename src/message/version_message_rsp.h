// A response whose payload record is `Payload`. It has no fixed command: the
// command comes from the request it answers or from the received image.
#pragma once

#include <cstdint>

#include "message/message_rsp.h"
#include "message/version_message.h"

namespace orv {

template <class Payload>
class VersionMessageRsp : public VersionMessage<MessageRsp, Payload> {
  using Base = VersionMessage<MessageRsp, Payload>;

 public:
  using Base::kSize;

  // The empty answer object: header from MessageRsp(), payload zero.
  VersionMessageRsp() : Base(kSize) {}
  // The answer to `request` (its command and sequence number), payload zero.
  VersionMessageRsp(const INMessage& request, uint32_t result) : Base(request, result, kSize) {}
};

}  // namespace orv
