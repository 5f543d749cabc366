// Putting texts into the fixed text fields of the records and taking them out
// again. A field of N units (or bytes) holds at most N - 1 of text and a zero
// terminator; the rest of the field is zero. Nothing is ever written or read
// outside the field: a text that does not fit is cut (never inside a UTF-16
// surrogate pair) and the Put call reports false, so a caller can refuse it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orv {

// UTF-16 fields. The wide overload takes the platform's wchar_t text: UTF-16
// on Windows, UTF-32 elsewhere (converted; an invalid code point becomes
// U+FFFD).
bool PutUtf16(char16_t* field, size_t units, std::u16string_view text);
bool PutUtf16(char16_t* field, size_t units, std::wstring_view text);
template <size_t N>
bool PutUtf16(char16_t (&field)[N], std::u16string_view text) {
  return PutUtf16(field, N, text);
}
template <size_t N>
bool PutUtf16(char16_t (&field)[N], std::wstring_view text) {
  return PutUtf16(field, N, text);
}

// The text up to its terminator, or all N units when the field has none.
std::u16string GetUtf16(const char16_t* field, size_t units);
std::wstring GetUtf16AsWide(const char16_t* field, size_t units);

// The wide overloads' conversions for a wide character of either size: 2
// bytes (UTF-16, as wchar_t in the DLL) or 4 (UTF-32, as wchar_t in the
// native build); the wchar_t overloads take the one of the platform's
// wchar_t. Built for char16_t and char32_t too, so that both ways run
// natively (record_text_fuzz.cpp).
template <typename Wide>
bool PutUtf16Wide(char16_t* field, size_t units, std::basic_string_view<Wide> text);
template <typename Wide>
std::basic_string<Wide> GetUtf16Wide(const char16_t* field, size_t units);
template <size_t N>
std::u16string GetUtf16(const char16_t (&field)[N]) {
  return GetUtf16(field, N);
}
template <size_t N>
std::wstring GetUtf16AsWide(const char16_t (&field)[N]) {
  return GetUtf16AsWide(field, N);
}

// Byte-text fields, copied without conversion.
bool PutByteText(char* field, size_t size, std::string_view text);
std::string GetByteText(const char* field, size_t size);
template <size_t N>
bool PutByteText(char (&field)[N], std::string_view text) {
  return PutByteText(field, N, text);
}
template <size_t N>
std::string GetByteText(const char (&field)[N]) {
  return GetByteText(field, N);
}

}  // namespace orv
