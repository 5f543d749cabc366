// Journal fields: numbers, escaped byte texts, UTF-16 texts as UTF-8 with
// lone surrogates shown, fields without a terminator read to their end only.
#include "journal_line.h"

#include <gtest/gtest.h>

namespace orv {

namespace {

TEST(JournalLineTest, NumbersAndWords) {
  JournalLine line;
  line.Hex("cmd", 0x20001023).Dec("seq", 4294967295u).Word("unknown");
  EXPECT_EQ("cmd=0x20001023 seq=4294967295 unknown", line.Text());
}

TEST(JournalLineTest, ByteTextsAreEscapedAndEndAtTheirField) {
  char field[8] = {'a', '"', '\\', '\n', 0x7F, '\xC3', '\xA9', 'z'};  // no terminator
  JournalLine line;
  line.Bytes("Text", field, sizeof field);
  EXPECT_EQ("Text=\"a\\\"\\\\\\x0A\\x7F\xC3\xA9z\"", line.Text());

  char stops[4] = {'o', 'k', '\0', 'x'};
  EXPECT_EQ("T=\"ok\"", JournalLine().Bytes("T", stops).Text());
}

TEST(JournalLineTest, Utf16TextsBecomeUtf8) {
  char16_t field[6] = {u'\u00E9', u'\u4E2D', 0xD83D, 0xDE00, 0xDC00, u'q'};  // no terminator
  EXPECT_EQ("N=\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\\uDC00q\"",
            JournalLine().Utf16("N", field, 6).Text());
  // A high surrogate in the last unit has no partner inside the field.
  char16_t cut[2] = {u'a', 0xD800};
  EXPECT_EQ("N=\"a\\uD800\"", JournalLine().Utf16("N", cut, 2).Text());
}

TEST(JournalLineTest, Lists) {
  char16_t entries[3][65] = {{u'a'}, {u'"'}, {u'c'}};
  EXPECT_EQ("E=[\"a\",\"\\\"\"]", JournalLine().Utf16List("E", entries, 2).Text());
  EXPECT_EQ("E=[]", JournalLine().Utf16List("E", entries, 0).Text());
}

}  // namespace

}  // namespace orv
