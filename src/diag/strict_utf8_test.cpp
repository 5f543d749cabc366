// The strict UTF-8 conversion: every kind of ill-formed input is refused at
// the offset of its sequence, every well-formed one converts and comes back
// byte for byte.
#include "diag/strict_utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {

namespace {

struct Case {
  const char* what;
  std::string bytes;
  size_t bad_offset;  // npos: well formed
};

const size_t kGood = std::string::npos;

const Case kCases[] = {
    {"empty", "", kGood},
    {"ASCII", "alice", kGood},
    {"two bytes, lowest (U+0080)", "\xC2\x80", kGood},
    {"three bytes, lowest (U+0800)", "\xE0\xA0\x80", kGood},
    {"last before the surrogates (U+D7FF)", "\xED\x9F\xBF", kGood},
    {"first after the surrogates (U+E000)", "\xEE\x80\x80", kGood},
    {"U+FFFD written as UTF-8", "\xEF\xBF\xBD", kGood},
    {"four bytes, lowest (U+10000)", "\xF0\x90\x80\x80", kGood},
    {"highest (U+10FFFF)", "\xF4\x8F\xBF\xBF", kGood},
    {"lone continuation byte", "\x80", 0},
    {"continuation byte after ASCII", "ab\xBF", 2},
    {"0xFF", "\xFF", 0},
    {"0xFE", "\xFE", 0},
    {"overlong two bytes (C0 80)", "\xC0\x80", 0},
    {"overlong two bytes (C1 BF)", "\xC1\xBF", 0},
    {"overlong three bytes (E0 9F BF)", "\xE0\x9F\xBF", 0},
    {"overlong four bytes (F0 8F BF BF)", "\xF0\x8F\xBF\xBF", 0},
    {"surrogate U+D800", "\xED\xA0\x80", 0},
    {"surrogate U+DFFF", "x\xED\xBF\xBF", 1},
    {"above U+10FFFF (F4 90 80 80)", "\xF4\x90\x80\x80", 0},
    {"lead byte F5", "\xF5\x80\x80\x80", 0},
    {"cut short by the end (two)", "a\xC3", 1},
    {"cut short by the end (three)", "\xE2\x82", 0},
    {"cut short by the end (four)", "\xF0\x9F\x98", 0},
    {"cut short by ASCII", "\xE2\x82" "a", 0},
    {"cut short by a new lead byte", "\xC3\xC3\xA9", 0},
};

TEST(StrictUtf8, RefusesEveryIllFormedSequenceAndRoundTripsTheRest) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::u16string wide = u"left over";
    size_t bad = 12345;
    const bool ok = StrictUtf8ToUtf16(c.bytes.data(), c.bytes.size(), &wide, &bad);
    if (c.bad_offset != kGood) {
      EXPECT_FALSE(ok);
      EXPECT_TRUE(wide.empty());
      EXPECT_EQ(bad, c.bad_offset);
      continue;
    }
    ASSERT_TRUE(ok);
    EXPECT_EQ(bad, 12345u);
    std::string back;
    ASSERT_TRUE(StrictUtf16ToUtf8(wide.data(), wide.size(), &back));
    EXPECT_EQ(back, c.bytes);
  }
}

TEST(StrictUtf8, ConvertsToTheExpectedUnits) {
  std::u16string wide;
  ASSERT_TRUE(StrictUtf8ToUtf16("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", &wide));
  EXPECT_EQ(wide, (std::u16string{u'a', 0x00E9, 0x20AC, 0xD83D, 0xDE00}));
  // The zero-terminated form stops at the first zero; null is empty.
  ASSERT_TRUE(StrictUtf8ToUtf16(std::string("ab\0\xFF", 4).c_str(), &wide));
  EXPECT_EQ(wide, u"ab");
  ASSERT_TRUE(StrictUtf8ToUtf16(static_cast<const char*>(nullptr), &wide));
  EXPECT_TRUE(wide.empty());
}

TEST(StrictUtf8, TheWayBackRefusesUnpairedSurrogates) {
  std::string bytes = "left over";
  const char16_t high_alone[] = {u'a', 0xD83D};
  EXPECT_FALSE(StrictUtf16ToUtf8(high_alone, 2, &bytes));
  EXPECT_TRUE(bytes.empty());
  const char16_t low_first[] = {0xDE00, 0xD83D};
  EXPECT_FALSE(StrictUtf16ToUtf8(low_first, 2, &bytes));
  const char16_t pair[] = {0xD83D, 0xDE00};
  ASSERT_TRUE(StrictUtf16ToUtf8(pair, 2, &bytes));
  EXPECT_EQ(bytes, "\xF0\x9F\x98\x80");
}

}  // namespace

}  // namespace orv
