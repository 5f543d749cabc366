/*
 * Checks the size for each header field separately, so a cut-off image still yields the fields in
 * front of the cut.
 */
#include "message/message_header_peek.h"

#include "message/in_message.h"
#include "message/wire_fields.h"

namespace orv {

namespace {

// For the command at offset 8, size 12 is enough and size 11 gives 0, the same result as a
// received zero.
uint32_t U32IfCovered(const uint8_t* in, uint32_t size, uint32_t offset) {
  return size >= offset + 4 ? LoadU32(in + offset) : 0;
}

}  // namespace

MessageHeaderPeek PeekMessageHeader(const void* bytes, uint32_t size) {
  MessageHeaderPeek peek;
  if (bytes == nullptr) return peek;
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  peek.is_response = size > INMessage::kIsResponseOffset && in[INMessage::kIsResponseOffset] != 0;
  peek.command = U32IfCovered(in, size, INMessage::kCommandOffset);
  peek.sequence = U32IfCovered(in, size, INMessage::kSequenceOffset);
  peek.source_id = U32IfCovered(in, size, INMessage::kSourceIdOffset);
  peek.source_module = U32IfCovered(in, size, INMessage::kSourceModuleOffset);
  return peek;
}

}  // namespace orv
