// orvctl doctor with the real tool: without the state service, with the
// reference service (orv-state-service.exe, a real process), and with the
// faults it is there to explain made to happen: a stale service record, a
// UDP port nobody answers on, a registry lock another process holds or died
// holding, and a log.config with a line break. The tool runs from a folder of its own with
// a copy of the DLL, so that its log.config is the test's.
#include <gtest/gtest.h>
#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/module_path.h"
#include "base/scoped_handle.h"
#include "diag/string_convert.h"
#include "support/child_process.h"
#include "support/node_registry_helper_process.h"
#include "support/orvctl_runner.h"
#include "support/state_service_process.h"

namespace orv {

namespace {

const char kGroup[] = "GROUPQUICK200";

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The report's line of `check` ("service mutex"), "" when there is none.
std::string Line(const std::string& report, const std::string& check) {
  for (const std::string& line : Lines(report)) {
    if (line.size() > 6 && line.compare(6, check.size() + 2, check + ": ") == 0) return line;
  }
  return "";
}

std::string Hex8(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

// A copy of orvctl with the DLL of this build beside it.
class DoctorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(copy_.Ok());
    ASSERT_TRUE(copy_.Put(PathBesideExe(std::wstring(L"orvlumenclient.dll")),
                          L"orvlumenclient.dll"));
  }
  OrvctlCopy copy_;
};

TEST_F(DoctorTest, WithoutTheServiceSaysWhatIsMissing) {
  const ToolRun run = copy_.Run("doctor");
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_EQ(run.err, "orvctl: doctor: 3 problems\n") << run.out;
  EXPECT_EQ(Line(run.out, "orvlumenclient.dll").compare(0, 26, "ok    orvlumenclient.dll: "), 0)
      << run.out;
  EXPECT_EQ(Line(run.out, "service mutex"),
            "FAIL  service mutex: absent: the state service is not running (IsServerAlive "
            "answers 0)");
  EXPECT_EQ(Line(run.out, "service node"),
            "FAIL  service node: the node registry of group GROUPQUICK200 does not exist: no node "
            "of the network runs");
  EXPECT_EQ(Line(run.out, "UDP port"),
            "FAIL  UDP port: the client-server registry of group GROUPQUICK200 does not exist: "
            "web clients find no service");
  for (const char* lock : {"node registry lock", "user-data lock", "group directory lock 00",
                           "group directory lock 01", "group directory lock 02",
                           "client-server lock"}) {
    EXPECT_EQ(Line(run.out, lock).compare(0, 6, "ok    "), 0) << lock << "\n" << run.out;
  }
  EXPECT_EQ(Line(run.out, "log.config"),
            "ok    log.config: none: the DLL logs warnings, errors and faults (the default)");
  EXPECT_NE(Line(run.out, "logs").find("\\logs\\"), std::string::npos) << run.out;
  EXPECT_EQ(Lines(run.out).back(), "3 problems found");
}

TEST_F(DoctorTest, WithTheServiceEveryCheckPasses) {
  StateServiceProcess service({}, StateServiceProcess::kOwnJournal);
  ASSERT_TRUE(service.WaitReady());
  const ToolRun run = copy_.Run("doctor");
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Line(run.out, "service mutex"),
            "ok    service mutex: held: the state service's host program runs");
  EXPECT_EQ(Line(run.out, "service node"),
            "ok    service node: id " + Hex8(service.NodeId()) + ", pid " +
                std::to_string(service.Pid()) + ", port " + Hex8(service.Port()) +
                ": its window is alive");
  const std::string port = "ok    UDP port: " + std::to_string(service.UdpPort()) +
                           ": the service answers there (web GetLoginState in ";
  EXPECT_EQ(Line(run.out, "UDP port").compare(0, port.size(), port), 0) << run.out;
  for (const char* lock : {"node registry lock", "user-data lock", "client-server lock"}) {
    const std::string taken = "ok    " + std::string(lock) + ": taken in ";
    EXPECT_EQ(Line(run.out, lock).compare(0, taken.size(), taken), 0) << run.out;
  }
  EXPECT_EQ(Lines(run.out).back(), "no problems found");

  // The probe was a real request over UDP.
  const std::vector<std::string> probes = JournalLinesOf(service.Journal(), 0x20002009);
  ASSERT_EQ(probes.size(), 1u);
  EXPECT_NE(probes[0].find("Name1=\"orvctl-doctor\""), std::string::npos) << probes[0];
}

TEST_F(DoctorTest, ExplainsAStaleRecordASilentPortAHeldLockAndALineBreak) {
  // A record of the service's module whose port is no window, written by a
  // process that still runs.
  NodeRegistryHelperProcess stale("insert", kGroup, {"0x10001", "0x1234", "0x1234"});
  ASSERT_TRUE(stale.WaitReady());
  // The node registry's lock, held by another process for the doctor's run.
  NodeRegistryHelperProcess holder("lock", kGroup, {});
  ASSERT_TRUE(holder.WaitReady());
  // A recorded UDP port on which nothing answers.
  const std::wstring ready = L"orvctl-doctor-test-ready-" + std::to_wstring(GetCurrentProcessId());
  ScopedHandle recorded(CreateEventW(nullptr, TRUE, FALSE, ready.c_str()));
  ScopedHandle quit(CreateEventW(nullptr, TRUE, FALSE, (ready + L"-quit").c_str()));
  ChildProcess port;
  ASSERT_TRUE(port.Start(L"port_registry_helper.exe",
                         {L"service", WideFromUtf8(kGroup), L"1", ready, ready + L"-quit"}));
  ASSERT_EQ(WaitForSingleObject(recorded.Get(), 20000), WAIT_OBJECT_0);
  // What echo writes.
  ASSERT_TRUE(copy_.Write(L"log.config", "debug\n"));

  const ToolRun run = copy_.Run("doctor");
  SetEvent(quit.Get());
  EXPECT_EQ(holder.Quit(), 0u);
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_EQ(run.err, "orvctl: doctor: 5 problems\n") << run.out;
  EXPECT_EQ(Line(run.out, "service node"),
            "FAIL  service node: id 0x00001234, pid " + std::to_string(stale.Pid()) +
                ", port 0x00001234: its window is gone, a stale record (its process still runs)");
  EXPECT_EQ(Line(run.out, "UDP port"),
            "FAIL  UDP port: 1: no answer within 200 ms: the process that recorded it is gone or "
            "does not listen");
  EXPECT_EQ(Line(run.out, "node registry lock"),
            "FAIL  node registry lock: not taken within 1000 ms: another process holds it, or died "
            "holding it; every client that needs it fails meanwhile");
  EXPECT_EQ(Line(run.out, "user-data lock").compare(0, 6, "ok    "), 0) << run.out;
  EXPECT_EQ(Line(run.out, "log.config"),
            "FAIL  log.config: " + WideToUtf8(copy_.Folder().c_str()) +
                "log.config: \"debug\" followed by a line break: the DLL logs nothing at all; the "
                "file must hold the name alone (printf debug > log.config, not echo)");
  EXPECT_EQ(Line(run.out, "logs"), "note  logs: none are written");
  EXPECT_EQ(port.ExitCodeAfter(10000), 0);
}

// A holder of ours killed inside the node registry's lock: the doctor takes
// it over as a client would, after the whole time-out, and says so.
TEST_F(DoctorTest, TakesOverALockWhoseHolderDiedInside) {
  // Another node's process keeps the registry and its lock meanwhile.
  NodeRegistryHelperProcess keeper("insert", kGroup, {"7", "0x4321", "0x4321"});
  ASSERT_TRUE(keeper.WaitReady());
  NodeRegistryHelperProcess holder("lock", kGroup, {});
  ASSERT_TRUE(holder.WaitReady());
  holder.Kill();
  const ToolRun run = copy_.Run("doctor");
  const std::string line = Line(run.out, "node registry lock");
  const std::string start = "ok    node registry lock: taken over in ";
  const std::string end = " ms from a holder that died holding it (time-out 1000 ms)";
  ASSERT_GT(line.size(), start.size() + end.size()) << run.out;
  EXPECT_EQ(line.compare(0, start.size(), start), 0) << line;
  EXPECT_EQ(line.compare(line.size() - end.size(), end.size(), end), 0) << line;
  EXPECT_GE(std::stoul(line.substr(start.size())), 950u) << line;
}

}  // namespace

}  // namespace orv
