#include "support/command_line.h"

#include <gtest/gtest.h>

namespace orv {

namespace {

TEST(CommandLineTest, ArgumentsAreQuotedOnlyWhereTheyMustBe) {
  struct Case {
    const wchar_t* argument;
    const wchar_t* quoted;
  };
  const Case cases[] = {
      {L"plain", L"plain"},
      {L"C:\\dir\\file.txt", L"C:\\dir\\file.txt"},  // backslashes alone are literal
      {L"", L"\"\""},
      {L"two words", L"\"two words\""},
      {L"tab\there", L"\"tab\there\""},
      {L"line\nfeed", L"\"line\nfeed\""},
      {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
      {L"\"", L"\"\\\"\""},
      {L"a\\\"b", L"\"a\\\\\\\"b\""},          // a\"b: the backslash doubled, the quote escaped
      {L"dir with space\\", L"\"dir with space\\\\\""},  // doubled before the closing quote
      {L"end\\\\ x", L"\"end\\\\ x\""},        // not before a quote: as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.argument)));
    EXPECT_EQ(QuoteArgument(c.argument), c.quoted);
  }
}

TEST(CommandLineTest, TheProgramComesFirstInQuotesThenTheArguments) {
  EXPECT_EQ(BuildCommandLine(L"C:\\Program Files\\x.exe", {}), L"\"C:\\Program Files\\x.exe\"");
  EXPECT_EQ(BuildCommandLine(L"x.exe", {L"--name", L"two words", L""}),
            L"\"x.exe\" --name \"two words\" \"\"");
}

}  // namespace

}  // namespace orv
