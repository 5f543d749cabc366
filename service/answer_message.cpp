/*
 * Builds a message around a finished response image: command and sequence are read out of the
 * image for the base class, then the whole image is copied over the base's buffer.
 */
#include "answer_message.h"

#include <algorithm>

#include "message/wire_fields.h"

namespace orv {

namespace {

// Gives 0 when the image ends before the field's four bytes.
uint32_t Field(const std::vector<uint8_t>& image, uint32_t offset) {
  return image.size() >= offset + 4 ? LoadU32(image.data() + offset) : 0;
}

}  // namespace

AnswerMessage::AnswerMessage(const std::vector<uint8_t>& image)
    : INMessage(true, Field(image, kCommandOffset), Field(image, kSequenceOffset),
                static_cast<uint32_t>(image.size())),
      size_(std::max(static_cast<uint32_t>(image.size()), kCommonHeaderSize)) {
  std::copy(image.begin(), image.end(), Image());
}

bool AnswerMessage::Decode(const void* bytes, uint32_t size) {
  if (bytes == nullptr || size != size_) return false;
  const uint8_t* in = static_cast<const uint8_t*>(bytes);
  std::copy(in, in + size, Image());
  return true;
}

}  // namespace orv
