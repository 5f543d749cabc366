#include "diag/strict_utf8.h"

#include <cstdint>
#include <cstring>

namespace orv {

namespace {

bool IsContinuation(uint8_t byte) { return (byte & 0xC0u) == 0x80u; }

void PutCodePoint(uint32_t code_point, std::u16string* out) {
  if (code_point < 0x10000u) {
    out->push_back(static_cast<char16_t>(code_point));
    return;
  }
  code_point -= 0x10000u;
  out->push_back(static_cast<char16_t>(0xD800u + (code_point >> 10)));
  out->push_back(static_cast<char16_t>(0xDC00u + (code_point & 0x3FFu)));
}

}  // namespace

bool StrictUtf8ToUtf16(const char* bytes, size_t length, std::u16string* out,
                       size_t* bad_offset) {
  out->clear();
  if (bytes == nullptr) length = 0;
  const uint8_t* in = reinterpret_cast<const uint8_t*>(bytes);
  size_t at = 0;
  while (at < length) {
    const uint8_t lead = in[at];
    if (lead < 0x80u) {
      out->push_back(static_cast<char16_t>(lead));
      ++at;
      continue;
    }
    // The sequence's length and the range its second byte must lie in: the
    // narrowed ranges after E0, ED, F0 and F4 are what rule out overlong
    // forms, surrogates and code points above U+10FFFF (Unicode's table of
    // well-formed byte sequences).
    size_t count = 0;
    uint8_t low = 0x80u, high = 0xBFu;
    uint32_t code_point = 0;
    if (lead >= 0xC2u && lead <= 0xDFu) {
      count = 2;
      code_point = lead & 0x1Fu;
    } else if (lead >= 0xE0u && lead <= 0xEFu) {
      count = 3;
      code_point = lead & 0x0Fu;
      if (lead == 0xE0u) low = 0xA0u;
      if (lead == 0xEDu) high = 0x9Fu;
    } else if (lead >= 0xF0u && lead <= 0xF4u) {
      count = 4;
      code_point = lead & 0x07u;
      if (lead == 0xF0u) low = 0x90u;
      if (lead == 0xF4u) high = 0x8Fu;
    }
    bool well_formed = count != 0 && length - at >= count;
    for (size_t i = 1; well_formed && i < count; ++i) {
      const uint8_t next = in[at + i];
      well_formed = i == 1 ? (next >= low && next <= high) : IsContinuation(next);
      code_point = (code_point << 6) | (next & 0x3Fu);
    }
    if (!well_formed) {
      out->clear();
      if (bad_offset != nullptr) *bad_offset = at;
      return false;
    }
    PutCodePoint(code_point, out);
    at += count;
  }
  return true;
}

bool StrictUtf8ToUtf16(const char* text, std::u16string* out) {
  return StrictUtf8ToUtf16(text, text != nullptr ? std::strlen(text) : 0, out);
}

bool StrictUtf16ToUtf8(const char16_t* units, size_t count, std::string* out) {
  out->clear();
  if (units == nullptr) count = 0;
  for (size_t i = 0; i < count; ++i) {
    uint32_t code_point = units[i];
    if (code_point >= 0xD800u && code_point <= 0xDFFFu) {
      const bool paired = code_point <= 0xDBFFu && i + 1 < count && units[i + 1] >= 0xDC00u &&
                          units[i + 1] <= 0xDFFFu;
      if (!paired) {
        out->clear();
        return false;
      }
      code_point = 0x10000u + ((code_point - 0xD800u) << 10) + (units[i + 1] - 0xDC00u);
      ++i;
    }
    if (code_point < 0x80u) {
      out->push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800u) {
      out->push_back(static_cast<char>(0xC0u | (code_point >> 6)));
      out->push_back(static_cast<char>(0x80u | (code_point & 0x3Fu)));
    } else if (code_point < 0x10000u) {
      out->push_back(static_cast<char>(0xE0u | (code_point >> 12)));
      out->push_back(static_cast<char>(0x80u | ((code_point >> 6) & 0x3Fu)));
      out->push_back(static_cast<char>(0x80u | (code_point & 0x3Fu)));
    } else {
      out->push_back(static_cast<char>(0xF0u | (code_point >> 18)));
      out->push_back(static_cast<char>(0x80u | ((code_point >> 12) & 0x3Fu)));
      out->push_back(static_cast<char>(0x80u | ((code_point >> 6) & 0x3Fu)));
      out->push_back(static_cast<char>(0x80u | (code_point & 0x3Fu)));
    }
  }
  return true;
}

}  // namespace orv
