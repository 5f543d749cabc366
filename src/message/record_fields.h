// Sizes of the text and list fields of the protocol records.
#pragma once

#include <cstddef>

namespace orv {

// UTF-16 text field: 65 code units, at most 64 of text, then zeros.
constexpr size_t kUtf16FieldUnits = 65;
// Byte-text fields: zero-terminated, copied without conversion.
constexpr size_t kShortTextBytes = 80;
constexpr size_t kLongTextBytes = 1024;
// Account lists: at most this many UTF-16 entries.
constexpr size_t kAccountEntryCount = 100;

}  // namespace orv
