/*
 * Moves text from fixed-size answer fields into caller buffers under one of two rules: the whole
 * rule refuses text that has no end or does not fit, the cut rule keeps what fits and closes it
 * with a zero. The state copy validates its texts before it writes, and the entry copy converts
 * each entry to UTF-8 before cutting it.
 */
#include "client/answer_copy.h"

#include <algorithm>
#include <cstring>

namespace orv {

bool CopyAnswerText(const char* field, size_t field_size, TextRule rule, char* out,
                    size_t out_size) {
  const void* zero = std::memchr(field, 0, field_size);
  const size_t length =
      zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - field) : field_size;
  if (rule == TextRule::kWhole) {
    // The extra byte is the closing zero: 79 characters need a buffer of 80.
    if (zero == nullptr || length + 1 > out_size) return false;
    std::memcpy(out, field, length + 1);
    return true;
  }
  // Without this, out_size - 1 would wrap to a huge value and the copy would overrun.
  if (out_size == 0) return true;
  // Eight characters into five bytes keep four, plus the zero.
  const size_t kept = std::min(length, out_size - 1);
  std::memcpy(out, field, kept);
  out[kept] = '\0';
  return true;
}

bool CopyStateAnswer(const AccountStateRecord& answer, TextRule rule, unsigned int* value,
                     char* data, char* text, size_t text_size) {
  // Both fields are checked before the first write, so unterminated text leaves every output
  // untouched.
  if (rule == TextRule::kWhole) {
    const bool text_ok = std::memchr(answer.Text, 0, sizeof answer.Text) != nullptr;
    const bool data_ok = data == nullptr || std::memchr(answer.Data, 0, sizeof answer.Data);
    if (!text_ok || !data_ok) return false;
  }
  *value = answer.Value;
  if (data != nullptr) {
    CopyAnswerText(answer.Data, sizeof answer.Data, rule, data, kLongTextBytes);
  }
  // Checked above for kWhole: the caller's buffer holds at least 80 bytes.
  return CopyAnswerText(answer.Text, sizeof answer.Text, rule, text, text_size);
}

void CopyAccountEntries(const AccountEntriesRecord& answer, uint32_t count, char* const* out,
                        size_t entry_size, const EntryToUtf8& to_utf8) {
  // Caps the count at the entries the record holds; `out` needs a buffer for each one copied.
  const uint32_t n = std::min<uint32_t>(count, kAccountEntryCount);
  for (uint32_t i = 0; i < n; ++i) {
    const std::string entry = to_utf8(answer.Entries[i]);
    // The converted text has no zero of its own before its end.
    CopyAnswerText(entry.c_str(), entry.size() + 1, TextRule::kCut, out[i], entry_size);
  }
}

}  // namespace orv
