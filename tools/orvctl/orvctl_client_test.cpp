// orvctl's client commands against the reference state service
// (orv-state-service.exe, a real process beside this test): what the
// commands print and exit with, and what went over the wire (the service's
// journal).
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/module_path.h"
#include "registry/client_server_data_manager.h"
#include "support/orvctl_runner.h"
#include "support/state_service_process.h"

namespace orv {

namespace {

// A name with a character outside every 8-bit code page: it reaches the
// wire intact only through the UTF-8 command line.
const char kName1[] = "spieler-\xc3\xbc\xe6\x97\xa5";
const char kName2[] = "spiel";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string ReadFileText(const std::wstring& path) {
  std::ifstream in(path.c_str(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::wstring JournalPath() {
  return PathBesideExe(L"orvctl_client_test_journal.txt");
}

// The journal line of the first request with this command, "" when none.
std::string JournalLine(const std::string& journal, const char* command) {
  const std::string prefix = std::string("cmd=") + command + " ";
  std::istringstream in(journal);
  for (std::string line; std::getline(in, line);) {
    if (line.compare(0, prefix.size(), prefix) == 0) return line;
  }
  return "";
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(OrvctlClient, StateSessionAgainstTheService) {
  DeleteFileW(JournalPath().c_str());
  StateServiceProcess service({L"--journal", JournalPath()});
  ASSERT_TRUE(service.WaitReady());
  const std::string names = Quoted(kName1) + " " + kName2;
  const std::string shown = std::string("(") + kName1 + ", " + kName2 + ")";

  struct Step {
    std::string arguments;
    std::string out;
  } steps[] = {
      {"alive", "IsServerAlive -> 1: the state service's host program is running\n"},
      {"set " + names + " 7 8 0x10 \"hello there\"",
       "SetLoginState2" + shown + " -> 1 (the service answered)\n"},
      {"get " + names, "GetLoginState2" + shown + " -> 1\ntext   hello there\n"},
      {"list", "GetAccountList2 -> 1: 1 account\n#  id          pt\n0  " + std::string(kName1) +
                   "  spiel\n"},
      {"windowgameinfo 1 2 3 0x101",
       "SetWindowGameInfo -> 1 (sent; the client awaits no answer)\n"},
      {"delete " + names + " 5", "DelLoginState2" + shown + " -> 1 (the service answered)\n"},
      {"get --long " + names,
       "GetLoginState3" + shown + " -> 1\nvalue  0 (0x00000000)\ndata   (empty)\ntext   (empty)\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.arguments);
    const ToolRun run = RunOrvctl(step.arguments);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, step.out);
  }

  // The long form while the state exists, and the client key: the same key
  // for the same account on every call.
  RunOrvctl("set " + names + " 7 8 0x10 \"hello there\"");
  const ToolRun get3 = RunOrvctl("get --long " + names);
  EXPECT_EQ(get3.code, 0) << get3.err;
  EXPECT_TRUE(Has(get3.out, "\ntext   hello there\n")) << get3.out;
  EXPECT_TRUE(Has(get3.out, "value3=16")) << get3.out;
  const ToolRun key1 = RunOrvctl("clientkey " + names);
  const ToolRun key2 = RunOrvctl("clientkey " + names);
  EXPECT_EQ(key1.code, 0) << key1.err;
  EXPECT_EQ(key1.out.compare(0, 30, "GetClientVKey" + shown + " -> 1\n", 0, 30), 0) << key1.out;
  EXPECT_EQ(key1.out, key2.out);

  service.RequestStop();
  DWORD code = 1;
  ASSERT_TRUE(service.WaitExit(10000, &code));
  EXPECT_EQ(code, 0u);

  // What went over the wire, field by field, names in UTF-16.
  const std::string journal = ReadFileText(JournalPath());
  EXPECT_TRUE(Has(JournalLine(journal, "0x20001023"),
                  std::string("Value1=7 Value2=8 Value3=16 Name1=\"") + kName1 +
                      "\" Name2=\"spiel\" Text=\"hello there\""))
      << journal;
  EXPECT_TRUE(Has(JournalLine(journal, "0x20001031"), "Value1=1 Value2=2 Value3=3 Flag=1"))
      << journal;
  EXPECT_TRUE(Has(JournalLine(journal, "0x20001025"),
                  std::string("Value=5 Name2=\"spiel\" Name1=\"") + kName1 + "\""))
      << journal;
  DeleteFileW(JournalPath().c_str());
}

TEST(OrvctlClient, WebSessionAgainstTheService) {
  DeleteFileW(JournalPath().c_str());
  StateServiceProcess service({L"--journal", JournalPath()});
  ASSERT_TRUE(service.WaitReady());
  // The web client finds the service by the UDP port it records.
  bool recorded = false;
  for (int i = 0; i < 40 && !recorded; ++i) {
    const ToolRun csport = RunOrvctl("csport");
    recorded = csport.code == 0 && !Has(csport.out, "none recorded");
    if (!recorded) Sleep(50);
  }
  if (!recorded) GTEST_SKIP() << "the service records no UDP port";

  const std::string name = kName1;
  const std::string shown = "(" + name + ")";
  struct Step {
    std::string arguments;
    std::string out;
  } steps[] = {
      {"web-alive", "web IsServerAlive -> 1: the state service's host program is running\n"},
      {"web-set " + Quoted(name) + " " + Quoted(name) + " 4 5 6 \"web text\"",
       "web SetLoginState(" + name + ", " + name + ") -> 1 (the service answered)\n"},
      {"web-list", "web GetAccountList -> 1: 1 account\n#  id          pt\n0  " + name + "  " +
                       name + "\n"},
      {"web-delete " + Quoted(name) + " " + Quoted(name),
       "web DelLoginState(" + name + ", " + name + ") -> 1 (the service answered)\n"},
      {"web-get " + Quoted(name), "web GetLoginState" + shown +
                                      " -> 1\nvalue  0 (0x00000000)\ndata   (empty)\ntext   (empty)\n"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.arguments);
    const ToolRun run = RunOrvctl(step.arguments);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, step.out);
  }
  RunOrvctl("web-set " + Quoted(name) + " " + Quoted(name) + " 4 5 6 \"web text\"");
  const ToolRun get = RunOrvctl("web-get " + Quoted(name));
  EXPECT_EQ(get.code, 0) << get.err;
  EXPECT_TRUE(Has(get.out, "\ntext   web text\n")) << get.out;
  const ToolRun key = RunOrvctl("web-clientkey " + Quoted(name) + " 2000");
  EXPECT_EQ(key.code, 0) << key.err;
  EXPECT_EQ(key.out.compare(0, 17, "web GetClientVKey"), 0) << key.out;

  service.RequestStop();
  DWORD code = 1;
  ASSERT_TRUE(service.WaitExit(10000, &code));
  const std::string journal = ReadFileText(JournalPath());
  EXPECT_TRUE(Has(JournalLine(journal, "0x20002001"),
                  "Value1=4 Value2=5 Value3=6 Name1=\"" + name + "\" Name2=\"" + name +
                      "\" Text=\"web text\""))
      << journal;
  DeleteFileW(JournalPath().c_str());
}

// 33 characters outside the basic plane: 66 UTF-16 units in 132 bytes.
std::string Clefs(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "\xf0\x9d\x84\x9e";
  return text;
}

TEST(OrvctlClient, WithoutTheServiceRefusalsAndFailuresAreOneLine) {
  // No service runs here: nothing holds its mutex, no node answers.
  const std::string text80(80, 't');
  struct Case {
    std::string arguments;
    int code;
    std::string error;
  } cases[] = {
      {"alive", 4, "orvctl: IsServerAlive -> 0: the state service's host program is not running\n"},
      {"web-alive", 4,
       "orvctl: web IsServerAlive -> 0: the state service's host program is not running\n"},
      // Arguments the DLL would refuse: exit code 2, in the user's terms.
      {"set a b x 1 1 t", 2,
       "orvctl: value1: 'x' is not a 32-bit number (decimal or 0x hexadecimal)\n"},
      {"set a b 1 1 0x100000000 t", 2,
       "orvctl: value3: '0x100000000' is not a 32-bit number (decimal or 0x hexadecimal)\n"},
      {"web-set a b 1 1 1 " + text80, 2, "orvctl: text: at most 79 bytes (this one has 80)\n"},
      {"get " + Clefs(33) + " b", 2,
       "orvctl: name1: at most 64 UTF-16 units (this one has 66)\n"},
      {"delete a " + Clefs(33), 2, "orvctl: name2: at most 64 UTF-16 units (this one has 66)\n"},
      {"web-get " + Clefs(33), 2, "orvctl: name: at most 64 UTF-16 units (this one has 66)\n"},
      {"get a", 2, "orvctl: usage: orvctl get [--wait] [--long] <name1> <name2>\n"},
      {"web-clientkey n -5", 2,
       "orvctl: timeout-ms: '-5' is not a 32-bit number (decimal or 0x hexadecimal)\n"},
      {"web-list extra", 2, "orvctl: usage: orvctl web-list [--wait]\n"},
      // An awaited call says at once that there is no service to wait for.
      {"get a b", 4,
       "orvctl: the state service is not running (no process holds its presence mutex); with "
       "--wait orvctl calls GetLoginState2 anyway, which then waits up to 30000 ms\n"},
      {"web-clientkey n", 4,
       "orvctl: the state service is not running (no process holds its presence mutex); with "
       "--wait orvctl calls web GetClientVKey anyway, which then waits up to 2000 ms\n"},
      // --wait calls anyway; the reason comes from what the call did.
      {"set --wait a b 1 2 3 t", 1,
       "orvctl: SetLoginState2 -> 0: no state service node is registered in group "
       "GROUPQUICK200, so the request reached no one\n"},
      {"web-get --wait n", 1,
       "orvctl: web GetLoginState -> 0: the state service has recorded no UDP port in group "
       "GROUPQUICK200, so the request was not sent\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = RunOrvctl(c.arguments);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.error);
  }
  // The longest names that fit go through to the call.
  EXPECT_EQ(RunOrvctl("get " + Clefs(32) + " b").code, 4);

  // A request that is not awaited and that no one took fails as well.
  const ToolRun sent = RunOrvctl("gameupdate 1 2");
  EXPECT_EQ(sent.code, 1);
  EXPECT_EQ(sent.out, "");
  EXPECT_EQ(sent.err,
            "orvctl: UpdateGameInfo -> 0: no state service node is registered in group "
            "GROUPQUICK200, so the request reached no one\n");
}

TEST(OrvctlClient, AServiceThatDoesNotAnswerOrHoldsNoMutex) {
  {
    StateServiceProcess service({L"--no-answer", L"0x20001023", L"--no-answer", L"0x20002009"});
    ASSERT_TRUE(service.WaitReady());
    ToolRun run = RunOrvctl("set a b 1 2 3 t");
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err,
              "orvctl: SetLoginState2 -> 0: the state service did not answer within 200 ms\n");
    run = RunOrvctl("web-get a");
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "orvctl: web GetLoginState -> 0: the state service did not answer within "
                       "200 ms on UDP port " + std::to_string(service.UdpPort()) + "\n");
  }
  {
    // Its presence mutex is the only sign the clients look at first.
    StateServiceProcess service({L"--no-mutex"});
    ASSERT_TRUE(service.WaitReady());
    ToolRun run = RunOrvctl("get a b");
    EXPECT_EQ(run.code, 4);
    run = RunOrvctl("get --wait a b");
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "GetLoginState2(a, b) -> 1\ntext   (empty)\n");
  }
}

}  // namespace

}  // namespace orv
