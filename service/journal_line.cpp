/*
 * Builds one text line by appending to text_, the field methods returning the object so that calls
 * chain. Start writes the separating space and the name. Byte texts go through AppendEscapedByte,
 * while UTF-16 texts have their surrogate pairs joined in QuotedUtf16 and are encoded by
 * AppendUtf8, whose ASCII range uses the same escaping.
 */
#include "journal_line.h"

#include <cstdio>

namespace orv {

namespace {

// Bytes from 0x80 up pass unchanged, so text already in UTF-8 stays as it is; a line feed becomes
// \x0A and cannot split the journal line.
void AppendEscapedByte(std::string& out, unsigned char c) {
  if (c == '"' || c == '\\') {
    out += '\\';
    out += static_cast<char>(c);
  } else if (c < 0x20 || c == 0x7F) {
    char escape[5];
    std::snprintf(escape, sizeof escape, "\\x%02X", c);
    out += escape;
  } else {
    out += static_cast<char>(c);
  }
}

// U+00E9 takes two bytes: 0xC0 | 0x03 and 0x80 | 0x29 give C3 A9.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    AppendEscapedByte(out, static_cast<unsigned char>(code));
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

void JournalLine::Start(const char* name) {
  if (!text_.empty()) text_ += ' ';
  text_ += name;
  text_ += '=';
}

JournalLine& JournalLine::Word(const char* word) {
  if (!text_.empty()) text_ += ' ';
  text_ += word;
  return *this;
}

JournalLine& JournalLine::Dec(const char* name, uint32_t value) {
  Start(name);
  text_ += std::to_string(value);
  return *this;
}

JournalLine& JournalLine::Hex(const char* name, uint32_t value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "0x%X", static_cast<unsigned>(value));
  Start(name);
  text_ += digits;
  return *this;
}

JournalLine& JournalLine::Bytes(const char* name, const char* field, size_t size) {
  Start(name);
  text_ += '"';
  // The size test comes first, so a field without a terminator is not read past its end.
  for (size_t i = 0; i < size && field[i] != '\0'; ++i) {
    AppendEscapedByte(text_, static_cast<unsigned char>(field[i]));
  }
  text_ += '"';
  return *this;
}

void JournalLine::QuotedUtf16(const char16_t* field, size_t units) {
  text_ += '"';
  for (size_t i = 0; i < units && field[i] != u'\0'; ++i) {
    const char16_t unit = field[i];
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high && i + 1 < units && field[i + 1] >= 0xDC00 && field[i + 1] <= 0xDFFF) {
      // For D83D DE00, 0x3D << 10 is 0xF400; adding 0x200 and 0x10000 gives U+1F600.
      AppendUtf8(text_, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                            (static_cast<char32_t>(field[i + 1]) - 0xDC00));
      // The low half is used up with the pair.
      ++i;
    } else if (high || low) {
      // UTF-8 has no valid form for a lone surrogate, so its number is shown instead.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(unit));
      text_ += escape;
    } else {
      AppendUtf8(text_, unit);
    }
  }
  text_ += '"';
}

JournalLine& JournalLine::Utf16(const char* name, const char16_t* field, size_t units) {
  Start(name);
  QuotedUtf16(field, units);
  return *this;
}

JournalLine& JournalLine::Utf16List(const char* name, const char16_t (*entries)[65], size_t count) {
  Start(name);
  text_ += '[';
  for (size_t i = 0; i < count; ++i) {
    if (i != 0) text_ += ',';
    // Each entry is a field of 65 units, so an unterminated one stops there.
    QuotedUtf16(entries[i], 65);
  }
  text_ += ']';
  return *this;
}

}  // namespace orv
