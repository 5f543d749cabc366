// The Windows tracer's lines as its hook sees them (the written bytes); the
// files themselves are checked by load_setup_test through a real module.
#include "diag/tracer.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/trace_capture.h"

namespace orv {

namespace {

std::string Prefix(const char* level) {
  return std::string(level) + " TH: " + std::to_string(GetCurrentThreadId()) + " TS: ";
}

// "<level> TH: <tid> TS: " then digits and " <rest>".
::testing::AssertionResult IsLine(const std::string& line, const char* level,
                                  const std::string& rest) {
  const std::string prefix = Prefix(level);
  if (line.compare(0, prefix.size(), prefix) != 0) {
    return ::testing::AssertionFailure() << "prefix of [" << line << "]";
  }
  size_t pos = prefix.size();
  const size_t digits = pos;
  while (pos < line.size() && isdigit(static_cast<unsigned char>(line[pos]))) ++pos;
  if (pos == digits || line.substr(pos) != " " + rest) {
    return ::testing::AssertionFailure() << "[" << line << "] rest [" << rest << "]";
  }
  return ::testing::AssertionSuccess();
}

TEST(TracerWide, FormatsWithWidePrintfAndWritesCodePage936) {
  TraceCapture capture(kTraceWarning);
  // %s takes a UTF-16 string; the function name is code page 936 text.
  Tracer::LogW(__FILE__, "T::\xd6\xd0", __LINE__, "root", kTraceWarning,
               L"name %s = %d", L"\u4e2d" L"abc", 7);
  // Characters without a code page 936 form become its default character.
  Tracer::LogW(__FILE__, "T::W", __LINE__, "root", kTraceError,
               L"x\u0e01\u05d0y\n");
  Tracer::LogW(__FILE__, "T::W", __LINE__, "root", kTraceInfo, L"filtered");
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(IsLine(lines[0], "Warning", "T::\xd6\xd0 name \xd6\xd0" "abc = 7\n"));
  EXPECT_TRUE(IsLine(lines[1], "Error", "T::W x??y\n"));
}

TEST(TracerLevels, LevelTestAndPrintedNames) {
  {
    TraceCapture capture(0);  // level 0 writes nothing, not even faults
    ORV_LOG_AS("T::F", kTraceFault, "fault");
    Tracer::LogW(__FILE__, "T::F", __LINE__, "root", kTraceFault, L"fault");
    EXPECT_TRUE(capture.Lines().empty());
  }
  {
    TraceCapture capture(7);
    ORV_LOG_AS("T::F", 7, "seven");
    ORV_LOG_AS("T::F", 8, "eight");
    Tracer::LogW(__FILE__, "T::F", __LINE__, "root", 7, L"wide seven");
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(IsLine(lines[0], "Off", "T::F seven\n"));
    EXPECT_TRUE(IsLine(lines[1], "Off", "T::F wide seven\n"));
  }
}

TEST(TracerLines, NarrowFormatIsC99) {
  TraceCapture capture(kTraceWarning);
  ORV_LOG_AS("T::F", kTraceWarning, "%zu %lld %08x", static_cast<size_t>(7), -1LL, 0xabcu);
  EXPECT_TRUE(capture.Has("7 -1 00000abc\n"));
}

TEST(TracerLines, LongMessagesAreCutAndEndInOneBreak) {
  TraceCapture capture(kTraceWarning);
  const std::string narrow(3000, 'n');
  const std::wstring wide(3000, L'w');
  ORV_LOG_AS("T::F", kTraceWarning, "%s", narrow.c_str());
  Tracer::LogW(__FILE__, "T::F", __LINE__, "root", kTraceWarning, L"%s", wide.c_str());
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 2u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.size(), 1023u);
    EXPECT_EQ(line.find('\n'), 1022u);
  }
  EXPECT_EQ(lines[0][1021], 'n');
  EXPECT_EQ(lines[1][1021], 'w');
}

TEST(FunctionTracer, EntryAndExitLinesAtTrace) {
  TraceCapture capture(kTraceTrace);
  { ORV_TRACE_SCOPE("T::Scope"); }
  const auto lines = capture.Lines();
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(IsLine(lines[0], "Trace", "T::Scope Entry function T::Scope\n"));
  unsigned cost = 0;
  ASSERT_EQ(std::sscanf(capture.Messages()[1].c_str(), "Exit function T::Scope time cost %u", &cost), 1);
  EXPECT_TRUE(IsLine(lines[1], "Trace",
                     "T::Scope Exit function T::Scope time cost " + std::to_string(cost) + "\n"));
}

// The slow-call line's level follows the measured cost: above 50 ms info,
// 21 to 50 debug, else none. Sleep gives the lower bounds.
TEST(FunctionTracer, SlowCallLineFollowsTheCost) {
  struct Case { DWORD sleep_ms; unsigned at_least; };
  const Case cases[] = {{0, 0}, {30, 21}, {60, 51}};
  for (const Case& c : cases) {
    TraceCapture capture(kTraceTrace);
    {
      ORV_TRACE_SCOPE("T::Slow");
      Sleep(c.sleep_ms);
    }
    const auto lines = capture.Lines();
    ASSERT_GE(lines.size(), 2u);
    unsigned cost = 0;
    ASSERT_EQ(std::sscanf(capture.Messages()[1].c_str(), "Exit function T::Slow time cost %u", &cost), 1);
    EXPECT_GE(cost, c.at_least);
    const std::string slow = "T::Slow Function T::Slow time cost " + std::to_string(cost) + "\n";
    if (cost > 50) {
      ASSERT_EQ(lines.size(), 3u) << c.sleep_ms;
      EXPECT_TRUE(IsLine(lines[2], "Info", slow));
    } else if (cost > 20) {
      ASSERT_EQ(lines.size(), 3u) << c.sleep_ms;
      EXPECT_TRUE(IsLine(lines[2], "Debug", slow));
    } else {
      EXPECT_EQ(lines.size(), 2u) << c.sleep_ms;
    }
  }
}

TEST(FunctionTracer, WritesNothingAtWarningLevel) {
  TraceCapture capture(kTraceWarning);
  {
    ORV_TRACE_SCOPE("T::Slow");
    Sleep(60);
  }
  EXPECT_TRUE(capture.Lines().empty());
}

}  // namespace

}  // namespace orv
