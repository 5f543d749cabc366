#include "answer_text.h"

#include <cstdint>
#include <cstdio>

namespace orv {

namespace {

// Length of the well-formed UTF-8 sequence of a non-ASCII character at
// `at`, or 0 (overlong forms, surrogates and code points above U+10FFFF are
// ill-formed).
size_t Utf8SequenceLength(const uint8_t* bytes, size_t length, size_t at) {
  const uint8_t lead = bytes[at];
  size_t count;
  uint32_t low = 0x80;
  uint32_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    count = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    count = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    count = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (length - at < count) return 0;
  for (size_t i = 1; i < count; ++i) {
    const uint8_t b = bytes[at + i];
    const uint32_t min = i == 1 ? low : 0x80;
    const uint32_t max = i == 1 ? high : 0xBF;
    if (b < min || b > max) return 0;
  }
  // C1 controls (U+0080..U+009F) are escaped like the C0 ones.
  if (lead == 0xC2 && bytes[at + 1] < 0xA0) return 0;
  return count;
}

}  // namespace

std::string AnswerText(const char* buffer, size_t size) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(buffer);
  size_t length = 0;
  while (length < size && bytes[length] != 0) ++length;
  std::string out;
  for (size_t i = 0; i < length;) {
    const uint8_t b = bytes[i];
    if (b == '\\') {
      out += "\\\\";
      ++i;
    } else if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
      ++i;
    } else if (const size_t n = b >= 0x80 ? Utf8SequenceLength(bytes, length, i) : 0) {
      out.append(buffer + i, n);
      i += n;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof(hex), "\\x%02x", b);
      out += hex;
      ++i;
    }
  }
  return out;
}

}  // namespace orv
