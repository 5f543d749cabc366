// Handing what an answer carries to the caller's buffers, for both clients.
// The answer's bytes come from outside (any local process can send answers):
// they are read only within their fields, and the caller's buffers written
// only within the sizes the caller gave. Platform-free; the UTF-16 to UTF-8
// conversion of account entries is passed in (the clients use the system's).
//
// The two clients hand on a text differently, and keep doing so: the state
// client whole or not at all, the web client cut to fit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "message/record_fields.h"
#include "message/shared_records.h"

namespace orv {

enum class TextRule {
  kWhole,  // up to and including its zero, or nothing when it has none or does not fit
  kCut,    // up to its zero or the field's end, cut to the buffer and zero-terminated
};

// One received byte-text field into `out` (`out_size` bytes). kWhole: false,
// and nothing written, when the field holds no zero or the text with its zero
// does not fit. kCut: true, and nothing written for a buffer of 0 bytes.
bool CopyAnswerText(const char* field, size_t field_size, TextRule rule, char* out,
                    size_t out_size);

// A state answer (GetLoginState3, GetClientVKey, the web GetLoginState):
// `value`, the long text into `data` (1024 bytes; null: not read at all) and
// the text into `text` (`text_size` bytes). kWhole: both texts are checked
// before anything is written, and false leaves all three untouched.
bool CopyStateAnswer(const AccountStateRecord& answer, TextRule rule, unsigned int* value,
                     char* data, char* text, size_t text_size);

// The UTF-8 form of one UTF-16 entry (a field of 65 units, read up to its
// zero or its end).
using EntryToUtf8 = std::function<std::string(const char16_t (&entry)[kUtf16FieldUnits])>;

// The first `count` entries (at most 100) as UTF-8, each cut to its buffer
// of `entry_size` bytes and zero-terminated, into `out[0]` to `out[count - 1]`.
// An entry of 65 units never takes more than 196 bytes, so the 260 bytes that
// the lists require always hold it whole.
void CopyAccountEntries(const AccountEntriesRecord& answer, uint32_t count, char* const* out,
                        size_t entry_size, const EntryToUtf8& to_utf8);

}  // namespace orv
