// A request whose payload record is `Payload` and whose command is `command`.
#pragma once

#include <cstdint>

#include "message/message_req.h"
#include "message/version_message.h"

namespace orv {

template <class Payload, uint32_t command>
class VersionMessageReq : public VersionMessage<MessageReq, Payload> {
  using Base = VersionMessage<MessageReq, Payload>;

 public:
  static constexpr uint32_t kCommand = command;
  using Base::kSize;

  // Header from MessageReq(command), every payload field zero.
  VersionMessageReq() : Base(command, kSize) {}
};

}  // namespace orv
