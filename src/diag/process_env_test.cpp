// The environment is a process-wide singleton: this program creates it once,
// in the one test below. The closing banner is checked by load_setup_test,
// which sees a whole process end.
#include "diag/process_env.h"

#include <winsock2.h>

#include <gtest/gtest.h>

#include <atomic>
#include <regex>
#include <string>
#include <thread>

#include "support/trace_capture.h"

namespace orv {

namespace {

TEST(CProcessEnv, FirstUseFromTwoThreadsCreatesOneEnvironmentWithOneBanner) {
  TraceCapture capture(kTraceWarning);
  ASSERT_EQ(socket(AF_INET, SOCK_DGRAM, 0), INVALID_SOCKET);
  EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);

  std::atomic<bool> go{false};
  CProcessEnv* seen[2] = {};
  auto first_use = [&](int i) {
    while (!go) {}
    seen[i] = CProcessEnv::Instance();
  };
  std::thread a(first_use, 0), b(first_use, 1);
  go = true;
  a.join();
  b.join();
  ASSERT_NE(seen[0], nullptr);
  EXPECT_EQ(seen[0], seen[1]);
  EXPECT_EQ(CProcessEnv::Instance(), seen[0]);

  char exe[MAX_PATH];
  ASSERT_GT(GetModuleFileNameA(nullptr, exe, MAX_PATH), 0u);
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 2u);
  const std::regex banner(
      "Warning TH: [0-9]+ TS: [0-9]+ CProcessEnv::CProcessEnv "
      "---\tV1\\.4\\.6new\t---\t\xb5\xb1\xc7\xb0\xcf\xb5\xcd\xb3\xca\xb1\xbc\xe4"
      ":[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{1,2}:[0-9]{2}:[0-9]{2}:[0-9]{3}\t---\n");
  EXPECT_TRUE(std::regex_match(lines[0], banner)) << lines[0];
  EXPECT_TRUE(capture.Has(std::string("---\texe:") + exe + "\t---\n")) << lines[1];

  // Windows Sockets is started for the whole process.
  SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
  EXPECT_NE(s, INVALID_SOCKET);
  closesocket(s);
  EXPECT_GE(seen[0]->DesktopCount(), 1u);
}

TEST(CProcessEnv, LocalTimeTextLayout) {
  const std::regex layout("[0-9]{4}/[0-9]{2}/[0-9]{2} ([0-9]{1,2}):[0-9]{2}:[0-9]{2}:[0-9]{3}");
  SYSTEMTIME before, after;
  GetLocalTime(&before);
  const std::string text = CProcessEnv::LocalTimeText();
  GetLocalTime(&after);
  std::smatch match;
  ASSERT_TRUE(std::regex_match(text, match, layout)) << text;
  // The hour is not padded: "0" to "23", the local hour (read before and
  // after, as the hour may turn meanwhile).
  const std::string hour = match[1];
  EXPECT_TRUE(hour == std::to_string(before.wHour) || hour == std::to_string(after.wHour))
      << text;
}

}  // namespace

}  // namespace orv
