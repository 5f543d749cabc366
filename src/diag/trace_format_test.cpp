#include "diag/trace_format.h"

#include <gtest/gtest.h>

#include <string>

#include "diag/tracer.h"
#include "support/trace_capture.h"

namespace orv {

namespace {

TEST(TraceFormat, LevelNamesAndConfigNames) {
  struct Case { const char* config; int level; const char* printed; };
  const Case cases[] = {
      {"fault", 1, "Fault"}, {"ERROR", 2, "Error"}, {"Warning", 3, "Warning"},
      {"info", 4, "Info"},   {"debug", 5, "Debug"}, {"trace", 6, "Trace"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trace_format::LevelFromName(c.config), c.level) << c.config;
    EXPECT_STREQ(trace_format::LevelName(c.level), c.printed);
  }
  for (const char* unknown : {"", "debug\n", " debug", "verbose", "debugx"}) {
    EXPECT_EQ(trace_format::LevelFromName(unknown), 0) << unknown;
  }
  EXPECT_STREQ(trace_format::LevelName(0), "Off");
  EXPECT_STREQ(trace_format::LevelName(7), "Off");
}

TEST(TraceFormat, EveryLineEndsInOneBreak) {
  char line[trace_format::kBufferChars];
  trace_format::FormatLine(line, sizeof line, 2, 812, 573, "CNodeDataManager::Insert",
                           "[!P-NDM-ID!] time out");
  EXPECT_STREQ(line, "Error TH: 812 TS: 573 CNodeDataManager::Insert [!P-NDM-ID!] time out\n");
  trace_format::FormatLine(line, sizeof line, 3, 1, 2, "F", "m\n");
  EXPECT_STREQ(line, "Warning TH: 1 TS: 2 F m\n");
  trace_format::FormatLine(line, sizeof line, 3, 1, 2, "F", "");
  EXPECT_STREQ(line, "Warning TH: 1 TS: 2 F \n");
}

TEST(TraceFormat, LongLineIsCutAndStillEndsInBreak) {
  std::string message(2000, 'x');
  char line[trace_format::kBufferChars];
  trace_format::FormatLine(line, sizeof line, 2, 1, 2, "F", message.c_str());
  EXPECT_EQ(std::string(line).size(), 1023u);
  EXPECT_EQ(line[1022], '\n');

  std::wstring wide(2000, L'w');
  wchar_t wline[trace_format::kBufferChars];
  trace_format::FormatLineW(wline, trace_format::kBufferChars, 2, 1, 2, L"F", wide.c_str());
  EXPECT_EQ(std::wstring(wline).size(), 1023u);
  EXPECT_EQ(wline[1022], L'\n');
  EXPECT_EQ(wline[1021], L'w');
}

TEST(TraceCapture, SeesOnlyAdmittedLevels) {
  TraceCapture capture(kTraceWarning);
  ORV_LOG_AS("T::F", kTraceError, "e%d", 1);
  ORV_LOG_AS("T::F", kTraceInfo, "i");
  ORV_LOG_AS("T::F", 7, "seven");
  ASSERT_EQ(capture.Lines().size(), 1u);
  EXPECT_TRUE(capture.Has("e1\n"));
}

}  // namespace

}  // namespace orv
