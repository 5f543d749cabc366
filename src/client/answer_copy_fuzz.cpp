// What both clients hand to the caller's buffers from a received answer that
// any local process may have sent: the answer's bytes and the caller's buffer
// sizes come from the input; the buffers are exactly as large as given, so
// that a write or read beyond them is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "client/answer_copy.h"
#include "message/record_text.h"

namespace orv {

namespace {

// UTF-8 of a UTF-16 entry, as the system converts it: a lone surrogate
// becomes U+FFFD.
std::string Utf8Of(const char16_t (&entry)[kUtf16FieldUnits]) {
  std::string out;
  for (char32_t c : GetUtf16AsWide(entry)) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The text in `buffer` must end with a zero inside it.
void CheckTerminated(const std::vector<char>& buffer) {
  if (buffer.empty()) return;
  if (std::memchr(buffer.data(), 0, buffer.size()) == nullptr) __builtin_trap();
}

}  // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  // The caller's side: the rule, the text buffer's size (80 and up, as the
  // clients require), whether there is a long-text buffer, the list's count
  // and the size of each entry buffer (260 and up).
  const TextRule rule = (data[0] & 1) ? TextRule::kCut : TextRule::kWhole;
  const size_t text_size = 80 + data[1];
  const bool with_data = (data[0] & 2) != 0;
  const uint32_t count = data[2];
  const size_t entry_size = 260 + data[3];
  data += 4;
  size -= 4;

  // The answer's side: the record images, zero-padded where the input ends.
  std::vector<uint8_t> image(AccountEntriesRecord::kSize, 0);
  std::memcpy(image.data(), data, size < image.size() ? size : image.size());
  AccountStateRecord state;
  state.Read(image.data());
  AccountEntriesRecord list;
  list.Read(image.data());

  unsigned int value = 0;
  std::vector<char> text(text_size, 'x');
  std::vector<char> long_text(kLongTextBytes, 'x');
  if (CopyStateAnswer(state, rule, &value, with_data ? long_text.data() : nullptr, text.data(),
                      text.size())) {
    CheckTerminated(text);
    if (with_data) CheckTerminated(long_text);
  }
  std::vector<char> short_text(kShortTextBytes, 'x');
  if (CopyAnswerText(state.Text, sizeof state.Text, rule, short_text.data(), short_text.size())) {
    CheckTerminated(short_text);
  }

  std::vector<std::vector<char>> entries(kAccountEntryCount, std::vector<char>(entry_size, 'x'));
  std::vector<char*> out;
  for (std::vector<char>& entry : entries) out.push_back(entry.data());
  CopyAccountEntries(list, count, out.data(), entry_size, &Utf8Of);
  for (uint32_t i = 0; i < count && i < kAccountEntryCount; ++i) CheckTerminated(entries[i]);
  return 0;
}

}  // namespace orv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orv::FuzzOneInput(data, size);
}
