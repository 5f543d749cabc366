// Texts into and out of the fixed record fields: what fits, what is cut, and
// that nothing outside the field is touched.
#include "message/record_text.h"

#include <gtest/gtest.h>

#include <string>

#include "message/record_fields.h"

namespace orv {

namespace {

// A 65-unit field with a guard unit each side.
struct GuardedField {
  char16_t units[kUtf16FieldUnits + 2];
  GuardedField() { std::fill(std::begin(units), std::end(units), u'#'); }
  char16_t* Field() { return units + 1; }
  bool GuardsIntact() const {
    return units[0] == u'#' && units[kUtf16FieldUnits + 1] == u'#';
  }
};

}  // namespace

TEST(RecordText, Utf16FieldHoldsSixtyFourUnits) {
  struct Case {
    size_t length;
    bool fits;
    size_t stored;
  };
  for (const Case& c : {Case{0, true, 0}, Case{1, true, 1}, Case{64, true, 64},
                        Case{65, false, 64}, Case{300, false, 64}}) {
    SCOPED_TRACE(c.length);
    GuardedField f;
    const std::u16string text(c.length, u'\x4E2D');
    EXPECT_EQ(c.fits, PutUtf16(f.Field(), kUtf16FieldUnits, text));
    EXPECT_TRUE(f.GuardsIntact());
    EXPECT_EQ(std::u16string(c.stored, u'\x4E2D'), GetUtf16(f.Field(), kUtf16FieldUnits));
    for (size_t i = c.stored; i < kUtf16FieldUnits; ++i) {
      ASSERT_EQ(u'\0', f.Field()[i]) << "units after the text are zero";
    }
  }
}

TEST(RecordText, CutNeverSplitsASurrogatePair) {
  GuardedField f;
  std::u16string text(63, u'a');
  text += u"\xD83D\xDE00";  // one code point in units 63 and 64
  EXPECT_FALSE(PutUtf16(f.Field(), kUtf16FieldUnits, text));
  EXPECT_EQ(std::u16string(63, u'a'), GetUtf16(f.Field(), kUtf16FieldUnits));
}

TEST(RecordText, WideTextsBecomeUtf16OnEveryPlatform) {
  // wchar_t is UTF-16 on Windows and UTF-32 natively; the field is UTF-16.
  std::wstring text = L"z\x00E9\x4E2D";
  if (sizeof(wchar_t) == 4) {
    text.push_back(static_cast<wchar_t>(0x1F600));
  } else {
    text += L"\xD83D\xDE00";
  }
  char16_t field[kUtf16FieldUnits];
  EXPECT_TRUE(PutUtf16(field, text));
  EXPECT_EQ(std::u16string(u"z\x00E9\x4E2D\xD83D\xDE00"), GetUtf16(field));
  EXPECT_EQ(text, GetUtf16AsWide(field));
}

TEST(RecordText, ReadingAFieldWithoutTerminatorStopsAtItsEnd) {
  // A received field may be full to the last unit.
  GuardedField f;
  std::fill(f.Field(), f.Field() + kUtf16FieldUnits, u'q');
  EXPECT_EQ(std::u16string(kUtf16FieldUnits, u'q'), GetUtf16(f.Field(), kUtf16FieldUnits));
  char bytes[kShortTextBytes + 1];
  std::fill(bytes, bytes + kShortTextBytes, 'r');
  bytes[kShortTextBytes] = 's';
  EXPECT_EQ(std::string(kShortTextBytes, 'r'), GetByteText(bytes, kShortTextBytes));
}

TEST(RecordText, ByteTextFieldsHoldSizeMinusOneBytes) {
  struct Case {
    size_t length;
    bool fits;
  };
  for (const Case& c : {Case{0, true}, Case{79, true}, Case{80, false}}) {
    SCOPED_TRACE(c.length);
    char field[kShortTextBytes + 1];
    field[kShortTextBytes] = '#';
    EXPECT_EQ(c.fits, PutByteText(field, kShortTextBytes, std::string(c.length, 'x')));
    EXPECT_EQ('#', field[kShortTextBytes]);
    EXPECT_EQ(std::string(c.fits ? c.length : 79, 'x'), GetByteText(field, kShortTextBytes));
    EXPECT_EQ('\0', field[kShortTextBytes - 1]);
  }
  char data[kLongTextBytes];
  EXPECT_TRUE(PutByteText(data, std::string(1023, 'd')));
  EXPECT_FALSE(PutByteText(data, std::string(1024, 'd')));
  // Bytes are copied as they are: no conversion of 8-bit texts.
  char text[kShortTextBytes];
  EXPECT_TRUE(PutByteText(text, "\xC4\xE3\xBA\xC3"));
  EXPECT_EQ(std::string("\xC4\xE3\xBA\xC3"), GetByteText(text));
}

}  // namespace orv
