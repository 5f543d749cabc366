#include "diag/string_convert.h"

#include <windows.h>

#include "diag/strict_utf8.h"

namespace orv {

namespace {

constexpr UINT kGbk = 936;

std::wstring ToWide(UINT code_page, const char* text) {
  if (text == nullptr) return std::wstring();
  // -1: up to and including the first zero, which the result then drops.
  const int units = MultiByteToWideChar(code_page, 0, text, -1, nullptr, 0);
  // Empty text still measures 1, for its zero, so 0 means failure.
  if (units <= 0) return std::wstring();
  std::wstring out(static_cast<size_t>(units), L'\0');
  if (MultiByteToWideChar(code_page, 0, text, -1, &out[0], units) != units) {
    return std::wstring();
  }
  // "abc" measures 4 units and is cut to 3.
  out.resize(static_cast<size_t>(units) - 1);
  return out;
}

std::string ToBytes(UINT code_page, const wchar_t* text) {
  if (text == nullptr) return std::string();
  // In code page 936, characters it lacks become its default character instead of failing the
  // call.
  const int bytes =
      WideCharToMultiByte(code_page, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string();
  std::string out(static_cast<size_t>(bytes), '\0');
  if (WideCharToMultiByte(code_page, 0, text, -1, &out[0], bytes, nullptr,
                          nullptr) != bytes) {
    return std::string();
  }
  out.resize(static_cast<size_t>(bytes) - 1);
  return out;
}

}  // namespace

std::wstring Utf8ToWide(const std::string& text) { return ToWide(CP_UTF8, text.c_str()); }
std::wstring Utf8ToWide(const char* text) { return ToWide(CP_UTF8, text); }
std::string WideToUtf8(const std::wstring& text) { return ToBytes(CP_UTF8, text.c_str()); }
std::string WideToUtf8(const wchar_t* text) { return ToBytes(CP_UTF8, text); }

bool StrictUtf8ToWide(const char* text, std::wstring* out) {
  static_assert(sizeof(wchar_t) == sizeof(char16_t), "UTF-16 wide characters");
  std::u16string units;
  const bool ok = StrictUtf8ToUtf16(text, &units);
  out->assign(units.begin(), units.end());
  return ok;
}
std::wstring GbkToWide(const std::string& text) { return ToWide(kGbk, text.c_str()); }
std::wstring GbkToWide(const char* text) { return ToWide(kGbk, text); }
std::string WideToGbk(const std::wstring& text) { return ToBytes(kGbk, text.c_str()); }
std::string WideToGbk(const wchar_t* text) { return ToBytes(kGbk, text); }

}  // namespace orv
