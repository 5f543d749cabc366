/*
 * Checks with tables of cases how answers are rendered as text and how number arguments are
 * parsed. Each text case compares the whole result, so a byte escaped needlessly fails as surely
 * as one let through.
 */
#include "answer_text.h"

#include <gtest/gtest.h>

#include "argument_number.h"

namespace orv {

TEST(AnswerText, ReadsUpToZeroAndNeverBeyondSize) {
  // Sizes 4 and 2 on this array prove that the size alone ends the reading when no zero comes.
  const char filled[4] = {'a', 'b', 'c', 'd'};  // no terminator
  struct Case {
    const char* buffer;
    size_t size;
    const char* shown;
  } cases[] = {
      {"abc\0zzz", 8, "abc"},
      {filled, 4, "abcd"},
      {filled, 2, "ab"},
      {"", 1, ""},
      {"x", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(AnswerText(c.buffer, c.size), c.shown);
}

// An ill-formed sequence is escaped one byte at a time: in the cut one, E6 lacks its third byte,
// and 97 cannot begin a character.
TEST(AnswerText, KeepsUtf8AndEscapesEverythingElse) {
  struct Case {
    const char* buffer;
    const char* shown;
  } cases[] = {
      {"sp\xc3\xa4ler \xe6\x97\xa5 \xf0\x9f\x98\x80", "sp\xc3\xa4ler \xe6\x97\xa5 \xf0\x9f\x98\x80"},
      {"a\\b\x1b[2J\x7f", "a\\\\b\\x1b[2J\\x7f"},
      {"\xc2\x9b", "\\xc2\\x9b"},                // C1 control
      {"\xc0\xaf", "\\xc0\\xaf"},                // overlong '/'
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},       // surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},  // above U+10FFFF
      {"\xe6\x97", "\\xe6\\x97"},                // cut sequence
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.buffer);
    // 64 exceeds every literal here, so the terminating zero must end the reading.
    EXPECT_EQ(AnswerText(c.buffer, 64), c.shown);
  }
  // A sequence cut by the end of the buffer is not completed from beyond it.
  EXPECT_EQ(AnswerText("\xe6\x97\xa5", 2), "\\xe6\\x97");
}

// The largest 32-bit value passes in both notations and one more fails; signs, blanks and trailing
// characters are refused.
TEST(ParseU32, DecimalAndHexOnly) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t value;
  } cases[] = {
      {"0", true, 0},          {"4294967295", true, 0xffffffffu},
      {"0x101", true, 0x101},  {"0XfFfFfFfF", true, 0xffffffffu},
      {"4294967296", false, 0}, {"0x100000000", false, 0},
      {"", false, 0},          {"0x", false, 0},
      {"-1", false, 0},        {"+1", false, 0},
      {" 1", false, 0},        {"1 ", false, 0},
      {"12a", false, 0},       {"0x1g", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A starting value that no case expects shows that a failed parse leaves the output untouched.
    uint32_t value = 7;
    EXPECT_EQ(ParseU32(c.text, &value), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : 7u);
  }
}

}  // namespace orv
