// The service's command line: every option, repeated commands, and refusals
// with their reasons.
#include "service_options.h"

#include <gtest/gtest.h>

#include "message/command_table.h"

namespace orv {

namespace {

TEST(ServiceOptionsTest, EveryOption) {
  ServiceOptions options;
  std::string error;
  ASSERT_TRUE(ParseServiceOptions({"--journal", "j.txt", "--no-answer", "0x20001023",
                                   "--no-answer", "20011", "--delay", "250",
                                   "--wrong-sequence-first", "--answer-twice", "--no-mutex",
                                   "--full-data", "bench-full"},
                                  &options, &error))
      << error;
  EXPECT_EQ("j.txt", options.journal_path);
  EXPECT_EQ((std::set<uint32_t>{kCmdSetLoginState2, kCmdWebGetClientVKey}),
            options.answers.withheld_commands);
  EXPECT_EQ(250u, options.delay_ms);
  EXPECT_TRUE(options.answers.wrong_sequence_first);
  EXPECT_TRUE(options.answers.answer_twice);
  EXPECT_FALSE(options.use_mutex);
  EXPECT_EQ(u"bench-full", options.answers.full_data_name);
  EXPECT_EQ(0u, options.stop_pid);

  ASSERT_TRUE(ParseServiceOptions({}, &options, &error));
  EXPECT_TRUE(options.use_mutex);
  EXPECT_TRUE(options.journal_path.empty());
  EXPECT_TRUE(options.answers.withheld_commands.empty());
  ASSERT_TRUE(ParseServiceOptions({"--stop", "4242"}, &options, &error));
  EXPECT_EQ(4242u, options.stop_pid);
  ASSERT_TRUE(ParseServiceOptions({"--help"}, &options, &error));
  EXPECT_TRUE(options.help);
  EXPECT_FALSE(options.version);
  ASSERT_TRUE(ParseServiceOptions({"--version"}, &options, &error));
  EXPECT_TRUE(options.version);
  EXPECT_FALSE(options.help);
}

// Compares the whole error text, so a changed wording in the parser must be changed here too.
TEST(ServiceOptionsTest, Refusals) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  // The numbers fail at different checks: "-5" at the digit test, 99999999999 at the length of
  // ten, 600001 only at the delay limit, and a process id of 0 after it has parsed.
  const std::vector<Case> cases = {
      {{"--journal"}, "--journal needs a value"},
      {{"--journal", ""}, "--journal needs a file name"},
      {{"--no-answer", "20001033"}, "--no-answer 20001033: not a command that is answered"},
      {{"--no-answer", "12345678"}, "--no-answer 12345678: not a command that is answered"},
      {{"--no-answer", "0x"}, "--no-answer 0x: not a command that is answered"},
      {{"--delay", "-5"}, "--delay -5: not a number of milliseconds up to 600000"},
      {{"--delay", "600001"}, "--delay 600001: not a number of milliseconds up to 600000"},
      {{"--delay", "99999999999"}, "--delay 99999999999: not a number of milliseconds up to 600000"},
      {{"--stop", "0"}, "--stop 0: not a process id"},
      {{"--stop", "12ab"}, "--stop 12ab: not a process id"},
      {{"--wrong"}, "unknown option --wrong"},
  };
  // Fresh options and an empty error for each case keep one refusal from hiding behind the last.
  for (const Case& c : cases) {
    ServiceOptions options;
    std::string error;
    EXPECT_FALSE(ParseServiceOptions(c.args, &options, &error)) << c.args[0];
    EXPECT_EQ(c.error, error);
  }
}

}  // namespace

}  // namespace orv
