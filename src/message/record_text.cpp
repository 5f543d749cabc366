#include "message/record_text.h"

#include <algorithm>

namespace orv {

namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// Copies a UTF-16 text into the field, cut so that a terminator fits and no
// surrogate pair is split; zero-fills the rest.
bool PutUnits(char16_t* field, size_t units, const std::u16string& text) {
  if (field == nullptr || units == 0) return false;
  // Cannot underflow, since zero units were refused above.
  size_t length = std::min(text.size(), units - 1);
  // A cut right after a high surrogate would leave half a pair, so that unit goes too: with 65
  // units, 63 letters and a pair, length falls from 64 to 63. Text that fits is not checked.
  if (length < text.size() && length > 0 && IsHighSurrogate(text[length - 1])) {
    --length;
  }
  std::copy(text.begin(), text.begin() + length, field);
  std::fill(field + length, field + units, u'\0');
  return length == text.size();
}

void AppendCodePoint(std::u16string& out, char32_t code) {
  // Surrogate values are not characters in UTF-32, and encoding one would yield a stray half.
  if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  if (code < 0x10000) {
    out.push_back(static_cast<char16_t>(code));
  } else {
    // For 0x1F600 this leaves 0xF600: the top ten bits, 0x3D, give 0xD83D and the low ten, 0x200,
    // give 0xDE00.
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
  }
}

}  // namespace

bool PutUtf16(char16_t* field, size_t units, std::u16string_view text) {
  // Without a zero, find returns npos and substr keeps the whole text. What follows an embedded
  // zero is dropped without making the result false.
  return PutUnits(field, units, std::u16string(text.substr(0, text.find(u'\0'))));
}

template <typename Wide>
bool PutUtf16Wide(char16_t* field, size_t units, std::basic_string_view<Wide> text) {
  static_assert(sizeof(Wide) == 2 || sizeof(Wide) == 4, "UTF-16 or UTF-32");
  text = text.substr(0, text.find(Wide{0}));
  std::u16string converted;
  converted.reserve(text.size());
  for (Wide c : text) {
    if constexpr (sizeof(Wide) == 2) {
      converted.push_back(static_cast<char16_t>(c));
    } else {
      AppendCodePoint(converted, static_cast<char32_t>(c));
    }
  }
  return PutUnits(field, units, converted);
}

bool PutUtf16(char16_t* field, size_t units, std::wstring_view text) {
  return PutUtf16Wide<wchar_t>(field, units, text);
}

std::u16string GetUtf16(const char16_t* field, size_t units) {
  if (field == nullptr) return std::u16string();
  const char16_t* end = std::find(field, field + units, u'\0');
  return std::u16string(field, end);
}

template <typename Wide>
std::basic_string<Wide> GetUtf16Wide(const char16_t* field, size_t units) {
  static_assert(sizeof(Wide) == 2 || sizeof(Wide) == 4, "UTF-16 or UTF-32");
  const std::u16string text = GetUtf16(field, units);
  std::basic_string<Wide> out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if constexpr (sizeof(Wide) == 2) {
      out.push_back(static_cast<Wide>(unit));
    } else if (IsHighSurrogate(unit) && i + 1 < text.size() &&
               text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      const char32_t code =
          0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
          (static_cast<char32_t>(text[i + 1]) - 0xDC00);
      out.push_back(static_cast<Wide>(code));
      ++i;
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      out.push_back(static_cast<Wide>(0xFFFD));  // lone surrogate
    } else {
      out.push_back(static_cast<Wide>(unit));
    }
  }
  return out;
}

std::wstring GetUtf16AsWide(const char16_t* field, size_t units) {
  return GetUtf16Wide<wchar_t>(field, units);
}

template bool PutUtf16Wide<char16_t>(char16_t*, size_t, std::u16string_view);
template bool PutUtf16Wide<char32_t>(char16_t*, size_t, std::u32string_view);
template bool PutUtf16Wide<wchar_t>(char16_t*, size_t, std::wstring_view);
template std::u16string GetUtf16Wide<char16_t>(const char16_t*, size_t);
template std::u32string GetUtf16Wide<char32_t>(const char16_t*, size_t);
template std::wstring GetUtf16Wide<wchar_t>(const char16_t*, size_t);

bool PutByteText(char* field, size_t size, std::string_view text) {
  if (field == nullptr || size == 0) return false;
  text = text.substr(0, text.find('\0'));
  // The cut counts bytes, not characters.
  const size_t length = std::min(text.size(), size - 1);
  std::copy(text.begin(), text.begin() + length, field);
  std::fill(field + length, field + size, '\0');
  return length == text.size();
}

std::string GetByteText(const char* field, size_t size) {
  if (field == nullptr) return std::string();
  const char* end = std::find(field, field + size, '\0');
  return std::string(field, end);
}

}  // namespace orv
