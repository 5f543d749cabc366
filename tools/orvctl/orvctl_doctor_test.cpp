// orvctl doctor with the real tool: without the state service, with the
// reference service (orv-state-service.exe, a real process), and with the
// faults it is there to explain made to happen: a stale service record, a
// UDP port nobody listens on, a registry lock another process holds or died
// holding, a log.config with a line break, a client's node slot left marked
// live by a process that was killed. The tool runs from a folder of its own
// with a copy of the DLL, so that its log.config is the test's. With a PATH
// it judges a game's folder: fixture folders with a copy of game_helper.exe
// hold a DLL of the other bitness, none, one whose import is missing, a bad
// log.config, a logs folder that cannot be written.
#include <winsock2.h>
#include <windows.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/module_path.h"
#include "base/scoped_handle.h"
#include "diag/string_convert.h"
#include "support/child_process.h"
#include "support/node_registry_helper_process.h"
#include "support/orvctl_runner.h"
#include "support/program_copy.h"
#include "support/state_service_process.h"
#include "support/winsock_for_tests.h"

namespace orv {

namespace {

const char kGroup[] = "GROUPQUICK200";

const std::string kStartService =
    "for development start the SDK's reference service, bin\\orv-state-service.exe (stop it "
    "with orv-state-service.exe --stop <pid>)";

const std::string kRestartService =
    "end that service (orv-state-service.exe --stop <pid>, or end its process) and start it "
    "again";

// The archive of this build's bitness.
const std::string kOwnArchive =
    sizeof(void*) == 8 ? "orvlumenclient-1.0.0-win64" : "orvlumenclient-1.0.0-win32";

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
    ASSERT_TRUE(
        copy_.Put(PathBesideExe(std::wstring(L"orvlumenclient.dll")), L"orvlumenclient.dll"));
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
            "answers 0); " +
                kStartService);
  EXPECT_EQ(Line(run.out, "service node"),
            "FAIL  service node: the node registry of group GROUPQUICK200 does not exist: no node "
            "of the network runs; " +
                kStartService);
  EXPECT_EQ(Line(run.out, "UDP port"),
            "FAIL  UDP port: the client-server registry of group GROUPQUICK200 does not exist: "
            "web clients find no service; " +
                kStartService);
  EXPECT_EQ(Line(run.out, "node slots"), "ok    node slots: no node registry, no slot in use");
  for (const char* lock :
       {"node registry lock", "user-data lock", "group directory lock 00",
        "group directory lock 01", "group directory lock 02", "client-server lock"}) {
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
  EXPECT_EQ(Line(run.out, "service node"), "ok    service node: id " + Hex8(service.NodeId()) +
                                               ", pid " + std::to_string(service.Pid()) +
                                               ", port " + Hex8(service.Port()) +
                                               ": its window is alive");
  const std::string port = "ok    UDP port: " + std::to_string(service.UdpPort()) +
                           ": the service answers there (web GetLoginState in ";
  EXPECT_EQ(Line(run.out, "UDP port").compare(0, port.size(), port), 0) << run.out;
  for (const char* lock : {"node registry lock", "user-data lock", "client-server lock"}) {
    const std::string taken = "ok    " + std::string(lock) + ": taken in ";
    EXPECT_EQ(Line(run.out, lock).compare(0, taken.size(), taken), 0) << run.out;
  }
  EXPECT_EQ(Line(run.out, "node slots"),
            "ok    node slots: 1 in use, none marked live for a process that has ended");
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
                ", port 0x00001234: its window is gone, a stale record (its process still runs); " +
                kRestartService);
  EXPECT_EQ(Line(run.out, "UDP port"),
            "FAIL  UDP port: 1: recorded, but no process listens there: the service that "
            "recorded it has ended; " +
                kStartService);
  EXPECT_EQ(Line(run.out, "node registry lock"),
            "FAIL  node registry lock: not taken within 1000 ms: another process holds it, or died "
            "holding it; every client that needs it fails meanwhile; end the process that hangs "
            "holding it (orvctl nodes lists the group's processes)");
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

// A recorded port on which a process listens but does not answer: the
// probe's time-out is the reason.
TEST_F(DoctorTest, ExplainsAPortThatIsHeldButSilent) {
  WinsockForTests winsock;
  SOCKET silent = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  ASSERT_NE(silent, INVALID_SOCKET);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  int length = sizeof address;
  ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::wstring udp = std::to_wstring(ntohs(address.sin_port));
  const std::wstring ready = L"orvctl-doctor-held-" + std::to_wstring(GetCurrentProcessId());
  ScopedHandle recorded(CreateEventW(nullptr, TRUE, FALSE, ready.c_str()));
  ScopedHandle quit(CreateEventW(nullptr, TRUE, FALSE, (ready + L"-quit").c_str()));
  ChildProcess port;
  ASSERT_TRUE(port.Start(L"port_registry_helper.exe",
                         {L"service", WideFromUtf8(kGroup), udp, ready, ready + L"-quit"}));
  ASSERT_EQ(WaitForSingleObject(recorded.Get(), 20000), WAIT_OBJECT_0);
  const ToolRun run = copy_.Run("doctor");
  SetEvent(quit.Get());
  closesocket(silent);
  EXPECT_EQ(Line(run.out, "UDP port"),
            "FAIL  UDP port: " + WideToUtf8(udp.c_str()) +
                ": no answer within 200 ms: the process that recorded it is gone or does not "
                "listen; " +
                kRestartService)
      << run.out;
  EXPECT_EQ(port.ExitCodeAfter(10000), 0);
}

// A client's node left marked live by a process that was killed (it never
// gave its client back): its slot is named, with what to do. Another node's
// process keeps the registry meanwhile, as a running game or service would.
TEST_F(DoctorTest, NamesASlotMarkedLiveWhoseProcessHasEnded) {
  NodeRegistryHelperProcess keeper("insert", kGroup, {"0x20001", "0x4321", "0x4321"});
  ASSERT_TRUE(keeper.WaitReady());
  NodeRegistryHelperProcess killed("insert", kGroup, {"0x20001", "0x5678", "0x5678"});
  ASSERT_TRUE(killed.WaitReady());
  const DWORD killed_pid = killed.Pid();
  killed.Kill();
  const ToolRun run = copy_.Run("doctor");
  std::vector<std::string> stale;
  for (const std::string& line : Lines(run.out)) {
    if (line.compare(0, 16, "FAIL  node slot ") == 0) stale.push_back(line);
  }
  ASSERT_EQ(stale.size(), 1u) << run.out;
  const std::string expected =
      ": id 0x00005678, module 0x00020001, pid " + std::to_string(killed_pid) +
      ": marked live, but its process has ended: a program that ended without giving its client "
      "back (orvReleaseStateClient), or was killed; a running node's clean-up frees the slot "
      "within 600 s; release every client before the program ends";
  ASSERT_GT(stale[0].size(), expected.size());
  EXPECT_EQ(stale[0].substr(stale[0].size() - expected.size()), expected) << stale[0];
  EXPECT_EQ(Line(run.out, "node slots"), "") << "the summary line stands only when none is stale";
}

// A game's folder: a copy of game_helper.exe, and what a test puts beside it.
class DoctorGameFolderTest : public DoctorTest {
 protected:
  void SetUp() override {
    DoctorTest::SetUp();
    ASSERT_TRUE(game_.Ok());
  }
  // orvctl doctor with the game's program, or its folder, as PATH.
  ToolRun Doctor(const std::wstring& path) const {
    return copy_.Run("doctor \"" + WideToUtf8(path.c_str()) + "\"");
  }
  std::string GameExe() const { return WideToUtf8(game_.Exe().c_str()); }
  std::string Beside(const char* name) const { return WideToUtf8(game_.Folder().c_str()) + name; }
  ProgramCopy game_{L"game_helper.exe", L"orv-game-"};
};

TEST_F(DoctorGameFolderTest, JudgesTheDllBesideTheGame) {
  // None there.
  ToolRun run = Doctor(game_.Exe());
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(Line(run.out, "orvlumenclient.dll"),
            "FAIL  orvlumenclient.dll: " + Beside("orvlumenclient.dll") +
                ": no such file: put bin\\orvlumenclient.dll of the " + kOwnArchive +
                " archive beside the program (the one file of the SDK a game ships)");
  // A DLL whose import is missing.
  ASSERT_TRUE(game_.Put(Utf8ToWide(ORV_MISSING_IMPORT_DLL), L"orvlumenclient.dll"));
  run = Doctor(game_.Exe());
  EXPECT_EQ(Line(run.out, "orvlumenclient.dll"),
            "FAIL  orvlumenclient.dll: " + Beside("orvlumenclient.dll") +
                ": it needs orvmissing.dll, which is not found (looked beside it, in the system "
                "folders and on PATH)");
  // The right one: loaded, and named as the game's; the folder as PATH
  // (without its last backslash, which would escape the closing quote)
  // finds the same program.
  ASSERT_TRUE(game_.Put(PathBesideExe(std::wstring(L"orvlumenclient.dll")), L"orvlumenclient.dll"));
  const std::string bits = sizeof(void*) == 8 ? "64-bit" : "32-bit";
  const std::wstring folder = game_.Folder().substr(0, game_.Folder().size() - 1);
  for (const std::wstring& path : {game_.Exe(), folder}) {
    run = Doctor(path);
    EXPECT_EQ(Line(run.out, "orvlumenclient.dll"),
              "ok    orvlumenclient.dll: " + Beside("orvlumenclient.dll") + " loads (" + bits +
                  "), as " + GameExe() + " needs");
  }
}

// A 32-bit game with the 64-bit DLL beside it: what the loader shows only as
// an exit code; then with the 32-bit DLL, which this 64-bit orvctl judges
// without loading. Needs programs of the other bitness: the 64-bit build
// takes the 32-bit build's game_helper.exe and DLL.
TEST_F(DoctorGameFolderTest, NamesTheArchiveWhenTheDllIsOfTheOtherBitness) {
  wchar_t bin[MAX_PATH] = {};
  if (sizeof(void*) != 8 || GetEnvironmentVariableW(L"ORV_WIN32_BIN", bin, MAX_PATH) == 0) {
    GTEST_SKIP() << "needs the 64-bit build and ORV_WIN32_BIN";
  }
  ASSERT_TRUE(game_.Put(std::wstring(bin) + L"\\game_helper.exe", L"game32.exe"));
  ASSERT_TRUE(game_.Put(PathBesideExe(std::wstring(L"orvlumenclient.dll")), L"orvlumenclient.dll"));
  const ToolRun run = Doctor(game_.Folder() + L"game32.exe");
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(Line(run.out, "orvlumenclient.dll"),
            "FAIL  orvlumenclient.dll: " + Beside("orvlumenclient.dll") +
                " is a 64-bit x86-64 DLL and " + Beside("game32.exe") +
                " a 32-bit x86 program: Windows does not load it into that program (it ends at "
                "start with status 0xc000007b, or its LoadLibrary fails with error 193); put "
                "bin\\orvlumenclient.dll of the orvlumenclient-1.0.0-win32 archive beside the "
                "program (the one file of the SDK a game ships)");

  // The right DLL, of the other bitness than this orvctl: judged, not loaded.
  ASSERT_TRUE(game_.Put(std::wstring(bin) + L"\\orvlumenclient.dll", L"orvlumenclient.dll"));
  const ToolRun right = Doctor(game_.Folder() + L"game32.exe");
  EXPECT_EQ(Line(right.out, "orvlumenclient.dll"),
            "ok    orvlumenclient.dll: " + Beside("orvlumenclient.dll") +
                ": 32-bit x86 DLL, its imports found, as " + Beside("game32.exe") +
                " needs (not loaded: this orvctl is 64-bit x86-64, the orvctl of the "
                "orvlumenclient-1.0.0-win32 archive loads it)");
}

// log.config and the logs folder are judged where the game's DLL reads and
// writes them, not beside orvctl.
TEST_F(DoctorGameFolderTest, JudgesLogConfigAndLogsBesideTheGame) {
  ASSERT_TRUE(game_.Put(PathBesideExe(std::wstring(L"orvlumenclient.dll")), L"orvlumenclient.dll"));
  ASSERT_TRUE(game_.Write(L"log.config", "info\r\n"));
  ToolRun run = Doctor(game_.Exe());
  EXPECT_EQ(Line(run.out, "log.config"),
            "FAIL  log.config: " + Beside("log.config") +
                ": \"info\" followed by a line break: the DLL logs nothing at all; the file must "
                "hold the name alone (printf info > log.config, not echo)");
  EXPECT_EQ(Line(run.out, "logs"), "note  logs: none are written");

  // A read-only file where the logs folder goes: the DLL could write none.
  ASSERT_TRUE(game_.Write(L"log.config", "info"));
  ASSERT_TRUE(game_.Write(L"logs", ""));
  ASSERT_TRUE(SetFileAttributesW((game_.Folder() + L"logs").c_str(), FILE_ATTRIBUTE_READONLY));
  run = Doctor(game_.Exe());
  SetFileAttributesW((game_.Folder() + L"logs").c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(Line(run.out, "log.config").compare(0, 20, "ok    log.config: \"i"), 0) << run.out;
  EXPECT_EQ(Line(run.out, "logs"),
            "FAIL  logs: " + Beside("logs\\") +
                " cannot be written: a file named logs stands in its place; the DLL then writes "
                "no log at all: let the program's user write in its folder (or remove what is in "
                "the way)");
}

TEST_F(DoctorGameFolderTest, RefusesAPathThatDoesNotExist) {
  const ToolRun run = Doctor(game_.Folder() + L"no-such-game.exe");
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "orvctl: doctor: " + Beside("no-such-game.exe") + ": no such program or folder\n");
}

}  // namespace

}  // namespace orv
