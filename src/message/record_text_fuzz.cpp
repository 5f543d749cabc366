// The UTF-16 text fields of the records, both ways a wide text takes: 2-byte
// wide characters (UTF-16, what wchar_t is in the DLL) and 4-byte ones
// (UTF-32, the native build's wchar_t). The input is a field size in units,
// then 16-bit units: a text to put, and the field image a received record
// brings. Checked against the input's own units:
//   - a put keeps the text's units before its first zero, cut so that the
//     terminator fits and a surrogate pair is never split, zero-fills the
//     rest of the field, writes nothing outside it and reports whether all
//     of the text went in; the 2-byte way is exactly the UTF-16 overload;
//   - the 2-byte get of any field is its units up to the first zero (all of
//     them without one);
//   - the 4-byte way reads a well-formed text back as the 2-byte way does,
//     and puts back what it got as the same units.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "message/record_text.h"
#include "support/fuzz_check.h"

namespace orv {

namespace {

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Every surrogate is half of a pair.
bool WellFormed(const std::u16string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsHigh(text[i]) && i + 1 < text.size() && IsLow(text[i + 1])) {
      ++i;
    } else if (IsHigh(text[i]) || IsLow(text[i])) {
      return false;
    }
  }
  return true;
}

// A field of exactly `units` units on the heap between two guard units that
// must stay as they are.
class Field {
 public:
  explicit Field(size_t units) : bytes_(units + 2, 0xA5A5) {}
  char16_t* Units() { return bytes_.data() + 1; }
  size_t Size() const { return bytes_.size() - 2; }
  std::u16string Image() const { return std::u16string(bytes_.begin() + 1, bytes_.end() - 1); }
  void CheckGuards() const { ORV_FUZZ_CHECK(bytes_.front() == 0xA5A5 && bytes_.back() == 0xA5A5); }

 private:
  std::vector<char16_t> bytes_;
};

void CheckPut(size_t units, const std::u16string& text) {
  const std::u16string whole = text.substr(0, text.find(u'\0'));
  Field wide(units), plain(units);
  const bool put = PutUtf16Wide<char16_t>(wide.Units(), units, std::u16string_view(text));
  const bool put_plain = PutUtf16(plain.Units(), units, std::u16string_view(text));
  wide.CheckGuards();
  plain.CheckGuards();
  ORV_FUZZ_CHECK(put == put_plain && wide.Image() == plain.Image());
  if (units == 0) {
    ORV_FUZZ_CHECK(!put);
    return;
  }
  // What went in: a prefix of the text, all of it when it fits.
  const std::u16string image = wide.Image();
  const size_t kept = image.find(u'\0');
  ORV_FUZZ_CHECK(kept != std::u16string::npos && kept < units);
  ORV_FUZZ_CHECK(whole.compare(0, kept, image, 0, kept) == 0);
  ORV_FUZZ_CHECK(image.find_first_not_of(u'\0', kept) == std::u16string::npos);
  ORV_FUZZ_CHECK(put == (kept == whole.size()));
  if (!put) {
    // Cut at the field's end, or one unit before it where the last unit
    // would have been the first half of a pair.
    if (kept == units - 1) {
      ORV_FUZZ_CHECK(kept == 0 || !IsHigh(whole[kept - 1]));
    } else {
      ORV_FUZZ_CHECK(kept == units - 2 && IsHigh(whole[kept]));
    }
  }
  ORV_FUZZ_CHECK(GetUtf16Wide<char16_t>(wide.Units(), units) == whole.substr(0, kept));
}

void CheckGet(const std::u16string& image) {
  const size_t units = image.size();
  Field field(units);
  std::memcpy(field.Units(), image.data(), units * sizeof(char16_t));
  const std::u16string text = image.substr(0, image.find(u'\0'));
  const std::u16string got16 = GetUtf16Wide<char16_t>(field.Units(), units);
  ORV_FUZZ_CHECK(got16 == text && GetUtf16(field.Units(), units) == text);

  const std::u32string got32 = GetUtf16Wide<char32_t>(field.Units(), units);
  for (char32_t c : got32) ORV_FUZZ_CHECK(c != 0 && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF));
  if (!WellFormed(text)) return;
  // Put back through both ways into a field with room: the same units.
  Field again32(units + 1), again16(units + 1);
  ORV_FUZZ_CHECK(PutUtf16Wide<char32_t>(again32.Units(), units + 1, std::u32string_view(got32)));
  ORV_FUZZ_CHECK(PutUtf16Wide<char16_t>(again16.Units(), units + 1, std::u16string_view(got16)));
  again32.CheckGuards();
  ORV_FUZZ_CHECK(again32.Image() == again16.Image());
  ORV_FUZZ_CHECK(GetUtf16(again32.Units(), units + 1) == text);
}

}  // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Byte 0: the field's units (0..255); byte 1: where the text ends and
  // the field image begins, in units.
  const size_t units = data[0];
  std::u16string all;
  for (size_t at = 2; at + 1 < size; at += 2) {
    all.push_back(static_cast<char16_t>(data[at] | data[at + 1] << 8));
  }
  const size_t split = data[1] < all.size() ? data[1] : all.size();
  CheckPut(units, all.substr(0, split));
  CheckGet(all.substr(split));
  return 0;
}

}  // namespace orv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orv::FuzzOneInput(data, size);
}
