// How both clients hand an answer's texts and lists to the caller's buffers:
// whole or nothing (state client), cut to fit (web client), never beyond the
// field or the buffer.
#include "client/answer_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "message/record_text.h"

namespace orv {

namespace {

struct TextCase {
  const char* what;
  std::string field;  // the field's bytes, all of them
  size_t out_size;
  TextRule rule;
  bool copied;
  std::string out;  // the buffer afterwards, up to its first zero ("x..." untouched)
};

TEST(AnswerCopy, TextsAreCopiedWholeOrCutNeverBeyondFieldOrBuffer) {
  const std::string unterminated(8, 'T');
  const TextCase cases[] = {
      {"fits", std::string("abc\0xyz\0", 8), 8, TextRule::kWhole, true, "abc"},
      {"fits exactly", std::string("abcdefg\0", 8), 8, TextRule::kWhole, true, "abcdefg"},
      {"too long for the buffer", std::string("abcdefg\0", 8), 7, TextRule::kWhole, false,
       "xxxxxxx"},
      {"no zero in the field", unterminated, 16, TextRule::kWhole, false, std::string(16, 'x')},
      {"cut to the buffer", std::string("abcdefg\0", 8), 4, TextRule::kCut, true, "abc"},
      {"no zero: the whole field", unterminated, 16, TextRule::kCut, true, unterminated},
      {"no zero, cut", unterminated, 8, TextRule::kCut, true, std::string(7, 'T')},
      {"empty", std::string(8, '\0'), 1, TextRule::kWhole, true, ""},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<char> out(c.out_size, 'x');
    EXPECT_EQ(CopyAnswerText(c.field.data(), c.field.size(), c.rule, out.data(), out.size()),
              c.copied);
    EXPECT_EQ(std::string(out.data(), strnlen(out.data(), out.size())), c.out);
  }
  // A buffer of no bytes is never written.
  EXPECT_TRUE(CopyAnswerText("a", 2, TextRule::kCut, nullptr, 0));
}

TEST(AnswerCopy, AStateAnswerIsWholeOrUntouchedForTheStateClientAndCutForTheWebClient) {
  AccountStateRecord answer;
  answer.Value = 9;
  PutByteText(answer.Text, "short");
  std::memset(answer.Data, 'D', sizeof answer.Data);  // no zero
  unsigned int value = 1;
  char text[80];
  std::vector<char> data(1024, 'x');
  std::memset(text, 'x', sizeof text);
  EXPECT_FALSE(CopyStateAnswer(answer, TextRule::kWhole, &value, data.data(), text, sizeof text));
  EXPECT_EQ(value, 1u);
  EXPECT_EQ(text[0], 'x');
  EXPECT_EQ(data[0], 'x');
  // Without a `data` buffer the long text is not read at all.
  EXPECT_TRUE(CopyStateAnswer(answer, TextRule::kWhole, &value, nullptr, text, sizeof text));
  EXPECT_EQ(value, 9u);
  EXPECT_STREQ(text, "short");
  // Cut: 1023 bytes and the zero.
  EXPECT_TRUE(CopyStateAnswer(answer, TextRule::kCut, &value, data.data(), text, sizeof text));
  EXPECT_EQ(std::string(data.data()), std::string(1023, 'D'));
}

TEST(AnswerCopy, AccountEntriesGoAsUtf8CutToTheirBuffersAndOnlyAsManyAsCounted) {
  AccountEntriesRecord answer;
  answer.Count = 100;
  PutUtf16(answer.Entries[0], u"id0");
  PutUtf16(answer.Entries[1], u"id1");
  std::vector<std::vector<char>> storage(3, std::vector<char>(6, 'x'));
  std::vector<char*> out = {storage[0].data(), storage[1].data(), storage[2].data()};
  const EntryToUtf8 to_utf8 = [](const char16_t(&entry)[kUtf16FieldUnits]) {
    const std::u16string text = GetUtf16(entry);
    return std::string(text.begin(), text.end()) + "-long";  // ASCII in the test
  };
  CopyAccountEntries(answer, 2, out.data(), 6, to_utf8);
  EXPECT_STREQ(out[0], "id0-l");
  EXPECT_STREQ(out[1], "id1-l");
  EXPECT_EQ(storage[2][0], 'x');  // beyond the count
}

}  // namespace

}  // namespace orv
