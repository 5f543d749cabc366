#include "diag/string_convert.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace orv {

namespace {

TEST(StringConvert, ConvertsBothWaysInBothCodePages) {
  struct Case { std::string utf8; std::string gbk; std::wstring wide; };
  const Case cases[] = {
      {"", "", L""},
      {"plain ascii", "plain ascii", L"plain ascii"},
      {"a\xe4\xb8\xad" "b", "a\xd6\xd0" "b", L"a\u4e2d" L"b"},  // 中
      // The banner's "current system time".
      {"\xe5\xbd\x93\xe5\x89\x8d\xe7\xb3\xbb\xe7\xbb\x9f\xe6\x97\xb6\xe9\x97\xb4",
       "\xb5\xb1\xc7\xb0\xcf\xb5\xcd\xb3\xca\xb1\xbc\xe4",
       L"\u5f53\u524d\u7cfb\u7edf\u65f6\u95f4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToWide(c.utf8), c.wide) << c.utf8;
    EXPECT_EQ(WideToUtf8(c.wide), c.utf8) << c.utf8;
    EXPECT_EQ(GbkToWide(c.gbk), c.wide) << c.utf8;
    EXPECT_EQ(WideToGbk(c.wide), c.gbk) << c.utf8;
  }
}

TEST(StringConvert, BannerWordsAreTheSystemsCodePage936Bytes) {
  const wchar_t words[] = L"\u5f53\u524d\u7cfb\u7edf\u65f6\u95f4";
  char bytes[32] = {};
  ASSERT_EQ(WideCharToMultiByte(936, 0, words, -1, bytes, sizeof bytes, nullptr, nullptr), 13);
  EXPECT_STREQ(bytes, "\xb5\xb1\xc7\xb0\xcf\xb5\xcd\xb3\xca\xb1\xbc\xe4");
}

TEST(StringConvert, StopsAtFirstZeroAndTakesNullAsEmpty) {
  EXPECT_EQ(Utf8ToWide(std::string("ab\0cd", 5)), L"ab");
  EXPECT_EQ(WideToUtf8(std::wstring(L"ab\0cd", 5)), "ab");
  EXPECT_EQ(GbkToWide(std::string("\xd6\xd0\0cd", 5)), L"\u4e2d");
  EXPECT_EQ(WideToGbk(std::wstring(L"\u4e2d\0cd", 4)), "\xd6\xd0");
  EXPECT_EQ(Utf8ToWide(static_cast<const char*>(nullptr)), L"");
  EXPECT_EQ(WideToGbk(static_cast<const wchar_t*>(nullptr)), "");
}

TEST(StringConvert, CharactersOutsideCodePage936BecomeItsDefaultChar) {
  CPINFO info;
  ASSERT_TRUE(GetCPInfo(936, &info));
  const char fallback = static_cast<char>(info.DefaultChar[0]);
  // Thai ko kai and Hebrew alef have no code page 936 form.
  EXPECT_EQ(WideToGbk(L"x\u0e01\u4e2d\u05d0y"),
            std::string("x") + fallback + "\xd6\xd0" + fallback + "y");
}

}  // namespace

// The three names the system's conversion makes one (each becomes U+FFFD)
// are refused; U+FFFD itself, written as UTF-8, is a name like any other.
TEST(StringConvert, StrictUtf8ToWideRefusesWhatUtf8ToWideMerges) {
  for (const char* name : {"\xff", "\xfe", "\x80"}) {
    EXPECT_EQ(Utf8ToWide(name), L"\xFFFD");
    std::wstring wide = L"left over";
    EXPECT_FALSE(StrictUtf8ToWide(name, &wide));
    EXPECT_TRUE(wide.empty());
  }
  std::wstring wide;
  ASSERT_TRUE(StrictUtf8ToWide("\xEF\xBF\xBD", &wide));
  EXPECT_EQ(wide, L"\xFFFD");
  ASSERT_TRUE(StrictUtf8ToWide("caf\xC3\xA9", &wide));
  EXPECT_EQ(wide, Utf8ToWide("caf\xC3\xA9"));
}

}  // namespace orv
