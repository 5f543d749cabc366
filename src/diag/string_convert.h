// Code-page conversions between 8-bit texts and UTF-16 (Windows only). Each
// converts its input up to the first zero character; input the system cannot
// convert gives an empty result. A null pointer converts like an empty text.
#pragma once

#include <string>

namespace orv {

std::wstring Utf8ToWide(const std::string& text);
std::wstring Utf8ToWide(const char* text);
std::string WideToUtf8(const std::wstring& text);
std::string WideToUtf8(const wchar_t* text);
// A caller's name up to its first zero, refused unless it is well-formed
// UTF-8 (diag/strict_utf8.h): true with `out` holding it, false with `out`
// empty. Utf8ToWide above lets the system turn ill-formed bytes into U+FFFD,
// which makes different byte strings one text.
bool StrictUtf8ToWide(const char* text, std::wstring* out);

// Code page 936, the log files' encoding. A character the code page cannot
// represent becomes its default character.
std::wstring GbkToWide(const std::string& text);
std::wstring GbkToWide(const char* text);
std::string WideToGbk(const std::wstring& text);
std::string WideToGbk(const wchar_t* text);

}  // namespace orv
