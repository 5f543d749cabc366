#include "log_config.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {

TEST(LogConfig, JudgesTheFileAsTheDllReadsIt) {
  struct Case {
    const char* what;
    std::string content;
    LogConfigVerdict::Kind kind;
    int level;
    const char* text;
  } cases[] = {
      {"a name alone", "debug", LogConfigVerdict::kLevel, 5,
       "\"debug\": the DLL logs Debug lines and everything more severe"},
      {"any case", "WARNING", LogConfigVerdict::kLevel, 3,
       "\"warning\": the DLL logs Warning lines and everything more severe"},
      // The file is read in text mode: a Ctrl-Z ends it.
      {"a name before Ctrl-Z", "info\x1a\n", LogConfigVerdict::kLevel, 4,
       "\"info\": the DLL logs Info lines and everything more severe"},
      {"echo's line break", "debug\n", LogConfigVerdict::kTrailing, 0,
       "\"debug\" followed by a line break: the DLL logs nothing at all; the file must hold the "
       "name alone (printf debug > log.config, not echo)"},
      {"a Windows line break", "trace\r\n", LogConfigVerdict::kTrailing, 0,
       "\"trace\" followed by a line break: the DLL logs nothing at all; the file must hold the "
       "name alone (printf trace > log.config, not echo)"},
      {"a blank", "error ", LogConfigVerdict::kTrailing, 0,
       "\"error\" followed by blanks: the DLL logs nothing at all; the file must hold the name "
       "alone (printf error > log.config, not echo)"},
      {"a byte-order mark",
       "\xEF\xBB\xBF"
       "fault",
       LogConfigVerdict::kByteOrder, 0,
       "\"fault\" behind a byte-order mark: the DLL logs nothing at all; save it without one"},
      {"empty", "", LogConfigVerdict::kEmpty, 0,
       "empty: the DLL logs nothing at all; write one level name into it, or remove it for the "
       "default"},
      {"no level", "verbose\n", LogConfigVerdict::kUnknown, 0,
       "\"verbose\\x0a\" is no level name (trace, debug, info, warning, error, fault): the DLL "
       "logs nothing at all; write one of them alone, or remove the file for the default"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const LogConfigVerdict verdict = JudgeLogConfig(&c.content);
    EXPECT_EQ(verdict.kind, c.kind);
    EXPECT_EQ(verdict.level, c.level);
    EXPECT_EQ(LogConfigText(verdict, &c.content), c.text);
  }
  const LogConfigVerdict absent = JudgeLogConfig(nullptr);
  EXPECT_EQ(absent.kind, LogConfigVerdict::kAbsent);
  EXPECT_EQ(absent.level, 3);
  EXPECT_EQ(LogConfigText(absent, nullptr),
            "none: the DLL logs warnings, errors and faults (the default)");
}

}  // namespace orv
