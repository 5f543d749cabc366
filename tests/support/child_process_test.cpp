// ChildProcess: what a started program receives as its arguments, through
// the system's splitting and through its C run-time's own, and the exit code
// or time-out of a run.
#include "support/child_process.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>
#include <vector>

#include "support/command_line.h"

namespace orv {

namespace {

using Arguments = std::vector<std::wstring>;

// Arguments that an unquoted concatenation would split, join or change.
const Arguments kAwkward = {
    L"plain",         L"",           L"two words", L"say \"hi\"", L"\"",
    L"a\\\"b",        L"trailing\\", L"dir with space\\", L"C:\\no\\quote\\", L"tab\tin",
    L"\\\\server\\x", L"-",
};

TEST(ChildProcessTest, CommandLineToArgvWGivesEveryArgumentBack) {
  Arguments all = kAwkward;
  all.push_back(L"\u00fcml\u00e4ut \u4e2d");
  const std::wstring program = L"C:\\Program Files\\orv test\\helper.exe";
  const std::wstring line = BuildCommandLine(program, all);
  int count = 0;
  wchar_t** argv = CommandLineToArgvW(line.c_str(), &count);
  ASSERT_NE(argv, nullptr);
  Arguments back(argv, argv + count);
  LocalFree(argv);
  ASSERT_FALSE(back.empty());
  EXPECT_EQ(back[0], program);
  EXPECT_EQ(Arguments(back.begin() + 1, back.end()), all);
}

TEST(ChildProcessTest, AStartedProgramGetsEveryArgumentBackInItsArgv) {
  ChildProcess child;
  ASSERT_TRUE(child.Start(L"arguments_helper.exe", kAwkward, ChildProcess::kPipeOutput));
  EXPECT_EQ(child.ReadLine(), std::to_string(kAwkward.size()) + "\r");
  for (const std::wstring& argument : kAwkward) {
    const std::string expected(argument.begin(), argument.end());  // ASCII
    EXPECT_EQ(child.ReadLine(), expected + "\r");
  }
  EXPECT_EQ(child.ExitCodeAfter(10000), 0);
}

TEST(ChildProcessTest, RunGivesTheExitCodeOrEndsAProgramThatTakesTooLong) {
  EXPECT_EQ(ChildProcess::Run(L"sleeper_helper.exe", {L"0"}), 7);
  EXPECT_EQ(ChildProcess::Run(L"sleeper_helper.exe", {L"60000"}, 200), -1);
  EXPECT_EQ(ChildProcess::Run(L"no_such_helper.exe", {}), -1);
}

}  // namespace

}  // namespace orv
