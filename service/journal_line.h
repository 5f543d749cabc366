// One line of the service's request journal, built field by field:
//   name=value  for numbers (decimal, or hexadecimal with 0x)
//   name="text" for texts, with \" \\ and \xNN (bytes below 0x20 and 0x7F)
//               escaped; UTF-16 texts become UTF-8, a lone surrogate \uXXXX.
// Fields are separated by one space. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orv {

class JournalLine {
 public:
  JournalLine& Word(const char* word);
  JournalLine& Dec(const char* name, uint32_t value);
  JournalLine& Hex(const char* name, uint32_t value);
  // A byte-text field of `size` bytes: its text up to the terminator, or all
  // `size` bytes when it has none.
  JournalLine& Bytes(const char* name, const char* field, size_t size);
  // A UTF-16 field of `units` units, up to its terminator likewise.
  JournalLine& Utf16(const char* name, const char16_t* field, size_t units);
  // name=["a","b"]: the first `count` entries of a list of UTF-16 fields.
  JournalLine& Utf16List(const char* name, const char16_t (*entries)[65], size_t count);

  template <size_t N>
  JournalLine& Bytes(const char* name, const char (&field)[N]) {
    return Bytes(name, field, N);
  }
  template <size_t N>
  JournalLine& Utf16(const char* name, const char16_t (&field)[N]) {
    return Utf16(name, field, N);
  }

  const std::string& Text() const { return text_; }

 private:
  void Start(const char* name);
  void QuotedUtf16(const char16_t* field, size_t units);

  std::string text_;
};

}  // namespace orv
