// Little-endian field access inside a fixed-size byte span. The span's size is
// a template argument and every offset a constant, so a field that would reach
// past its record does not compile. The byte order itself is
// base/little_endian.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/little_endian.h"

namespace orv {

namespace wire {

// Writes the fields of one record into exactly N bytes.
template <size_t N>
class FixedWriter {
 public:
  explicit FixedWriter(uint8_t* out) : out_(out) {}

  template <size_t Off>
  void U8(uint8_t value) {
    static_assert(Off + 1 <= N, "field beyond its record");
    out_[Off] = value;
  }
  template <size_t Off>
  void U32(uint32_t value) {
    static_assert(Off + 4 <= N, "field beyond its record");
    StoreU32(out_ + Off, value);
  }
  template <size_t Off, size_t Units>
  void Utf16(const char16_t (&text)[Units]) {
    static_assert(Off + 2 * Units <= N, "field beyond its record");
    for (size_t i = 0; i < Units; ++i) {
      StoreU16(out_ + Off + 2 * i, static_cast<uint16_t>(text[i]));
    }
  }
  template <size_t Off, size_t Count, size_t Units>
  void Utf16List(const char16_t (&list)[Count][Units]) {
    static_assert(Off + 2 * Units * Count <= N, "field beyond its record");
    for (size_t e = 0; e < Count; ++e) {
      for (size_t i = 0; i < Units; ++i) {
        StoreU16(out_ + Off + 2 * (e * Units + i), static_cast<uint16_t>(list[e][i]));
      }
    }
  }
  template <size_t Off, size_t Bytes>
  void Text(const char (&text)[Bytes]) {
    static_assert(Off + Bytes <= N, "field beyond its record");
    std::memcpy(out_ + Off, text, Bytes);
  }

 private:
  uint8_t* out_;
};

// Reads the fields of one record from exactly N bytes.
template <size_t N>
class FixedReader {
 public:
  explicit FixedReader(const uint8_t* in) : in_(in) {}

  template <size_t Off>
  uint8_t U8() const {
    static_assert(Off + 1 <= N, "field beyond its record");
    return in_[Off];
  }
  template <size_t Off>
  uint32_t U32() const {
    static_assert(Off + 4 <= N, "field beyond its record");
    return LoadU32(in_ + Off);
  }
  template <size_t Off, size_t Units>
  void Utf16(char16_t (&text)[Units]) const {
    static_assert(Off + 2 * Units <= N, "field beyond its record");
    for (size_t i = 0; i < Units; ++i) {
      text[i] = static_cast<char16_t>(LoadU16(in_ + Off + 2 * i));
    }
  }
  template <size_t Off, size_t Count, size_t Units>
  void Utf16List(char16_t (&list)[Count][Units]) const {
    static_assert(Off + 2 * Units * Count <= N, "field beyond its record");
    for (size_t e = 0; e < Count; ++e) {
      for (size_t i = 0; i < Units; ++i) {
        list[e][i] = static_cast<char16_t>(LoadU16(in_ + Off + 2 * (e * Units + i)));
      }
    }
  }
  template <size_t Off, size_t Bytes>
  void Text(char (&text)[Bytes]) const {
    static_assert(Off + Bytes <= N, "field beyond its record");
    std::memcpy(text, in_ + Off, Bytes);
  }

 private:
  const uint8_t* in_;
};

}  // namespace wire

}  // namespace orv
