/*
 * Builds responses, either empty or as the answer to a request, and decodes bare ones by exact
 * size.
 */
#include "message/message_rsp.h"

#include "message/wire_fields.h"

namespace orv {

MessageRsp::MessageRsp() : MessageRsp(kHeaderSize) {}

MessageRsp::MessageRsp(const INMessage& request, uint32_t result)
    : MessageRsp(request, result, kHeaderSize) {}

// Command and sequence number start at 0; no number is drawn from NextSequence.
MessageRsp::MessageRsp(uint32_t image_size) : INMessage(true, 0, 0, image_size) {}

// The source fields are not taken from the request and stay 0. The image size must be at least 28,
// since the base guarantees only 24 and Result fills bytes 24 to 27.
MessageRsp::MessageRsp(const INMessage& request, uint32_t result,
                       uint32_t image_size)
    : INMessage(true, request.GetCommand(), request.GetSequence(), image_size) {
  SetResult(result);
}

uint32_t MessageRsp::GetResult() const { return ImageU32(kResultOffset); }

void MessageRsp::SetResult(uint32_t result) { SetImageU32(kResultOffset, result); }

bool MessageRsp::Decode(const void* bytes, uint32_t size) {
  if (bytes == nullptr || size != GetSize()) return false;
  ReadResponseHeader(static_cast<const uint8_t*>(bytes));
  return true;
}

const uint8_t* MessageRsp::GetData() { return Image(); }

uint32_t MessageRsp::GetSize() const { return kHeaderSize; }

void MessageRsp::ReadResponseHeader(const uint8_t* bytes) {
  ReadCommonHeader(bytes);
  SetResult(LoadU32(bytes + kResultOffset));
}

}  // namespace orv
