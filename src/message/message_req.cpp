/*
 * Builds requests with a sequence number of their own and decodes bare ones.
 */
#include "message/message_req.h"

#include "message/next_sequence.h"

namespace orv {

MessageReq::MessageReq(uint32_t command) : MessageReq(command, kHeaderSize) {}

// Takes a new sequence number on each construction, even if Decode replaces it later.
MessageReq::MessageReq(uint32_t command, uint32_t image_size)
    : INMessage(false, command, NextSequence(), image_size) {}

// Checks before writing, so a refused image changes nothing.
bool MessageReq::Decode(const void* bytes, uint32_t size) {
  if (bytes == nullptr || size != GetSize()) return false;
  ReadCommonHeader(static_cast<const uint8_t*>(bytes));
  return true;
}

const uint8_t* MessageReq::GetData() { return Image(); }

uint32_t MessageReq::GetSize() const { return kHeaderSize; }

}  // namespace orv
