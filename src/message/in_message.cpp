/*
 * Keeps the header fields of a message inside its byte image, so getters, setters and the sent
 * bytes share one storage. The constructor sizes and zeroes that image, and the derived classes
 * reach it through the protected accessors. Their Decode must check the received size before
 * calling ReadCommonHeader, which does no check itself.
 */
#include "message/in_message.h"

#include "message/wire_fields.h"

namespace orv {

// Sizes below 24 are raised to 24, so the header accessors stay inside the buffer.
INMessage::INMessage(bool is_response, uint32_t command, uint32_t sequence,
                     uint32_t image_size)
    : image_(image_size < kCommonHeaderSize ? kCommonHeaderSize : image_size, 0) {
  image_[kIsResponseOffset] = is_response ? 1 : 0;
  SetImageU32(kCommandOffset, command);
  SetImageU32(kSequenceOffset, sequence);
}

bool INMessage::IsResponse() const { return image_[kIsResponseOffset] != 0; }
uint32_t INMessage::GetCommand() const { return ImageU32(kCommandOffset); }
uint32_t INMessage::GetSequence() const { return ImageU32(kSequenceOffset); }
uint32_t INMessage::GetSourceId() const { return ImageU32(kSourceIdOffset); }
uint32_t INMessage::GetSourceModule() const { return ImageU32(kSourceModuleOffset); }

void INMessage::SetSourceId(uint32_t source_id) {
  SetImageU32(kSourceIdOffset, source_id);
}

void INMessage::SetSourceModule(uint32_t source_module) {
  SetImageU32(kSourceModuleOffset, source_module);
}

// The offset is not checked: offset + 4 must not exceed the image size.
uint32_t INMessage::ImageU32(uint32_t offset) const {
  return LoadU32(image_.data() + offset);
}

void INMessage::SetImageU32(uint32_t offset, uint32_t value) {
  StoreU32(image_.data() + offset, value);
}

void INMessage::ReadCommonHeader(const uint8_t* bytes) {
  // Any non-zero flag byte is a response; the image keeps the 0/1 form.
  image_[kIsResponseOffset] = bytes[kIsResponseOffset] != 0 ? 1 : 0;
  // The reserved word and the padding are not copied, so they stay 0 whatever was received.
  SetImageU32(kCommandOffset, LoadU32(bytes + kCommandOffset));
  SetImageU32(kSequenceOffset, LoadU32(bytes + kSequenceOffset));
  SetImageU32(kSourceIdOffset, LoadU32(bytes + kSourceIdOffset));
  SetImageU32(kSourceModuleOffset, LoadU32(bytes + kSourceModuleOffset));
}

}  // namespace orv
