// Renders outside bytes (registry keys, values, names) as one line of
// printable text, so a segment's content can never smuggle control
// characters into the terminal. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orv {

// Printable ASCII as is (a backslash doubled), every other byte as \xNN; at
// most `limit` bytes, then "...".
std::string PrintableText(const uint8_t* bytes, size_t length, size_t limit);
std::string Hex32(uint32_t value);  // "0x0001a2b3"

}  // namespace orv
