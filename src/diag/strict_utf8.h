// Strict conversion between UTF-8 and UTF-16, platform-free. A caller's text
// is taken only when every byte belongs to a well-formed UTF-8 sequence as
// Unicode defines it; anything else is refused whole, never patched into
// U+FFFD, so that two different byte strings never become one name:
//   - a continuation byte (0x80..0xBF) that no lead byte announced,
//   - a lead byte that cannot start a sequence (0xC0, 0xC1, 0xF5..0xFF),
//   - an overlong form (a code point written with more bytes than it needs),
//   - a surrogate (U+D800..U+DFFF) written as three bytes,
//   - a code point above U+10FFFF,
//   - a sequence cut short by the end of the input or by a byte that is not
//     a continuation byte.
// U+FFFD written as UTF-8 (EF BF BD) is an ordinary character and is taken.
// No state; any thread.
#pragma once

#include <cstddef>
#include <string>

namespace orv {

// Converts `length` bytes (a zero byte is U+0000 like any other). True with
// `out` holding the UTF-16 units; false with `out` empty and, when
// `bad_offset` is given, the offset of the first byte of the first sequence
// that is not well formed.
bool StrictUtf8ToUtf16(const char* bytes, size_t length, std::u16string* out,
                       size_t* bad_offset = nullptr);
// The same for a text up to its first zero byte; a null pointer converts
// like an empty text.
bool StrictUtf8ToUtf16(const char* text, std::u16string* out);

// The way back: true with `out` holding the UTF-8 bytes; false with `out`
// empty for a surrogate that is not part of a pair.
bool StrictUtf16ToUtf8(const char16_t* units, size_t count, std::string* out);

}  // namespace orv
