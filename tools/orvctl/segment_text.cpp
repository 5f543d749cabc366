#include "segment_text.h"

#include <cstdio>

namespace orv {

std::string PrintableText(const uint8_t* bytes, size_t length, size_t limit) {
  std::string out;
  const size_t shown = length < limit ? length : limit;
  for (size_t i = 0; i < shown; ++i) {
    const uint8_t b = bytes[i];
    if (b == '\\') {
      out += "\\\\";
    } else if (b >= 0x20 && b < 0x7F) {
      out += static_cast<char>(b);
    } else {
      char hex[5];
      std::snprintf(hex, sizeof(hex), "\\x%02x", b);
      out += hex;
    }
  }
  if (shown < length) out += "...";
  return out;
}

std::string Hex32(uint32_t value) {
  char text[11];
  std::snprintf(text, sizeof(text), "0x%08x", static_cast<unsigned>(value));
  return text;
}

}  // namespace orv
