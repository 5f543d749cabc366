/*
 * Turns an argument's text into a 32-bit number digit by digit in 64 bits, so a value that is too
 * large shows before it is narrowed.
 */
#include "argument_number.h"

namespace orv {

bool ParseU32(const std::string& text, uint32_t* value) {
  // "0x" alone is too short to count as hexadecimal and fails at its x.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const size_t start = hex ? 2 : 0;
  if (text.size() == start) return false;
  const uint64_t base = hex ? 16 : 10;
  uint64_t result = 0;
  for (size_t i = start; i < text.size(); ++i) {
    const char c = text[i];
    uint64_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint64_t>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<uint64_t>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<uint64_t>(c - 'A' + 10);
    } else {
      return false;
    }
    result = result * base + digit;
    // Testing after each digit keeps the product far below 64 bits; "4294967296" fails on its last
    // digit.
    if (result > 0xffffffffull) return false;
  }
  *value = static_cast<uint32_t>(result);
  return true;
}

}  // namespace orv
