// Numbers on orvctl's command line: decimal or 0x-prefixed hexadecimal,
// 32 bits unsigned, nothing else around them. Platform-free.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

// False (and `value` untouched) for an empty text, a sign, blanks, a stray
// character or a value above 0xffffffff.
bool ParseU32(const std::string& text, uint32_t* value);

}  // namespace orv
