// The reference state service of one bitness and the DLL's clients of the
// other: orvctl of the clients' bitness loads orvlumenclient.dll beside it as
// a game does and makes one call per run. The state client talks to the
// service over window messages, the web client over UDP (finding the port in
// the client-server registry the service wrote); the registries are read by
// the other bitness too. Checked: what each call printed, and the fields the
// service journaled, so that a shifted or truncated field shows.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bitness_programs.h"
#include "support/state_service_process.h"
#include "message/command_table.h"
#include "support/orvctl_runner.h"

namespace orv {

namespace {

struct Pairing {
  Bitness service;
  Bitness client;
};

void PrintTo(const Pairing& pairing, std::ostream* out) {
  *out << BitnessName(pairing.service) << " service, " << BitnessName(pairing.client) << " clients";
}

std::string PairingName(const ::testing::TestParamInfo<Pairing>& info) {
  return std::string(info.param.service == Bitness::k32 ? "Service32" : "Service64") +
         (info.param.client == Bitness::k32 ? "Clients32" : "Clients64");
}

// A name outside every 8-bit code page: it reaches the wire intact only as
// UTF-8 on the command line and UTF-16 in the record.
const char kName1[] = "spieler-\xc3\xbc\xe6\x97\xa5";
const char kName2[] = "spiel";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

struct Step {
  std::string arguments;
  std::string out;
};

class CrossServiceTest : public ::testing::TestWithParam<Pairing> {
 protected:
  void SetUp() override {
    service_exe_ = ProgramOf(GetParam().service, L"orv-state-service.exe");
    orvctl_ = ProgramOf(GetParam().client, L"orvctl.exe");
    ASSERT_TRUE(IsProgramOf(GetParam().service, service_exe_))
        << WideToUtf8(service_exe_) << " is no " << BitnessName(GetParam().service) << " program";
    ASSERT_TRUE(IsProgramOf(GetParam().client, orvctl_))
        << WideToUtf8(orvctl_) << " is no " << BitnessName(GetParam().client) << " program";
  }

  ToolRun Orvctl(const std::string& arguments) const { return RunOrvctl(arguments, orvctl_); }

  void RunSteps(const std::vector<Step>& steps) const {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.arguments);
      const ToolRun run = Orvctl(step.arguments);
      EXPECT_EQ(run.code, 0) << run.err;
      EXPECT_EQ(run.err, "");
      EXPECT_EQ(run.out, step.out);
    }
  }

  // The journaled fields of every request with this command.
  static std::vector<std::string> Fields(const StateServiceProcess& service, uint32_t command) {
    std::vector<std::string> out;
    for (const std::string& line : JournalLinesOf(service.WaitForJournalLines(1), command))
      out.push_back(JournalFields(line));
    return out;
  }

  std::wstring service_exe_;
  std::wstring orvctl_;
};

TEST_P(CrossServiceTest, StateClientOverWindowMessages) {
  StateServiceProcess service({}, StateServiceProcess::kOwnJournal, service_exe_.c_str());
  ASSERT_TRUE(service.WaitReady());
  const std::string names = Quoted(kName1) + " " + kName2;
  const std::string shown = std::string("(") + kName1 + ", " + kName2 + ")";
  RunSteps({
      {"alive", "IsServerAlive -> 1: the state service's host program is running\n"},
      {"set " + names + " 7 8 0x10 \"across the boundary\"",
       "SetLoginState2" + shown + " -> 1 (the service answered)\n"},
      {"get " + names, "GetLoginState2" + shown + " -> 1\ntext   across the boundary\n"},
      {"list", "GetAccountList2 -> 1: 1 account\n#  id          pt\n0  " + std::string(kName1) +
                   "  spiel\n"},
      {"windowgameinfo 1 2 3 0x101",
       "SetWindowGameInfo -> 1 (sent; the client awaits no answer)\n"},
      {"windowhandle 0xfffffffd", "UpdateWindowGameHandle -> 1 (sent; the client awaits no answer)\n"},
      {"delete " + names + " 5", "DelLoginState2" + shown + " -> 1 (the service answered)\n"},
      {"get --long " + names,
       "GetLoginState3" + shown + " -> 1\nvalue  0 (0x00000000)\ndata   (empty)\ntext   (empty)\n"},
  });

  // The long form while the state exists, and the client key: the same key
  // for the same account on every call.
  ASSERT_EQ(Orvctl("set " + names + " 7 8 0x10 \"across the boundary\"").code, 0);
  const ToolRun get3 = Orvctl("get --long " + names);
  EXPECT_EQ(get3.code, 0) << get3.err;
  EXPECT_TRUE(Has(get3.out, "\nvalue  7 (0x00000007)\n")) << get3.out;
  EXPECT_TRUE(Has(get3.out, "\ntext   across the boundary\n")) << get3.out;
  const ToolRun key1 = Orvctl("clientkey " + names);
  const ToolRun key2 = Orvctl("clientkey " + names);
  EXPECT_EQ(key1.code, 0) << key1.err;
  EXPECT_EQ(key1.out.rfind("GetClientVKey" + shown + " -> 1\n", 0), 0u) << key1.out;
  EXPECT_EQ(key1.out, key2.out);

  // Every field arrived where the other bitness put it.
  const std::string utf8 = std::string("Name1=\"") + kName1 + "\"";
  EXPECT_EQ(Fields(service, kCmdSetLoginState2).at(0),
            "Value1=7 Value2=8 Value3=16 " + utf8 +
                " Name2=\"spiel\" Text=\"across the boundary\" answer=yes");
  EXPECT_EQ(Fields(service, kCmdSetWindowGameInfo).at(0),
            "Value1=1 Value2=2 Value3=3 Flag=1 answer=yes");
  // A window handle travels as its 32 bits, HWND_MESSAGE's as 0xFFFFFFFD.
  EXPECT_EQ(Fields(service, kCmdUpdateWindowGameHandle).at(0), "Value=4294967293 answer=none");
  EXPECT_EQ(Fields(service, kCmdDelLoginState2).at(0),
            "Value=5 Name2=\"spiel\" " + utf8 + " answer=yes");

  // The service's node record, written by its bitness, read by the other.
  const ToolRun nodes = Orvctl("nodes");
  EXPECT_EQ(nodes.code, 0) << nodes.err;
  EXPECT_TRUE(Has(nodes.out, "0x00010001")) << nodes.out;
  EXPECT_TRUE(Has(nodes.out, "live")) << nodes.out;
  EXPECT_TRUE(service.Stop());
}

TEST_P(CrossServiceTest, WebClientOverUdp) {
  StateServiceProcess service({}, StateServiceProcess::kOwnJournal, service_exe_.c_str());
  ASSERT_TRUE(service.WaitReady());
  // The web client finds the service by the UDP port it records.
  bool recorded = false;
  for (int i = 0; i < 40 && !recorded; ++i) {
    const ToolRun csport = Orvctl("csport");
    recorded = csport.code == 0 && Has(csport.out, "UDP port of group GROUPQUICK200: ") &&
               !Has(csport.out, "none recorded");
    if (!recorded) Sleep(50);
  }
  ASSERT_TRUE(recorded) << "no UDP port recorded by the " << BitnessName(GetParam().service)
                        << " service";

  const std::string name = Quoted(kName1);
  const std::string plain = kName1;
  RunSteps({
      {"web-alive", "web IsServerAlive -> 1: the state service's host program is running\n"},
      {"web-set " + name + " " + name + " 4 5 6 \"web text\"",
       "web SetLoginState(" + plain + ", " + plain + ") -> 1 (the service answered)\n"},
      {"web-list", "web GetAccountList -> 1: 1 account\n#  id          pt\n0  " + plain + "  " +
                       plain + "\n"},
      {"web-delete " + name + " " + name,
       "web DelLoginState(" + plain + ", " + plain + ") -> 1 (the service answered)\n"},
      {"web-get " + name, "web GetLoginState(" + plain +
                              ") -> 1\nvalue  0 (0x00000000)\ndata   (empty)\ntext   (empty)\n"},
  });
  ASSERT_EQ(Orvctl("web-set " + name + " " + name + " 4 5 6 \"web text\"").code, 0);
  const ToolRun get = Orvctl("web-get " + name);
  EXPECT_EQ(get.code, 0) << get.err;
  EXPECT_TRUE(Has(get.out, "\ntext   web text\n")) << get.out;
  const ToolRun key = Orvctl("web-clientkey " + name + " 2000");
  EXPECT_EQ(key.code, 0) << key.err;
  EXPECT_EQ(key.out.rfind("web GetClientVKey", 0), 0u) << key.out;

  EXPECT_EQ(Fields(service, kCmdWebSetLoginState).at(0),
            "Value1=4 Value2=5 Value3=6 Name1=\"" + plain + "\" Name2=\"" + plain +
                "\" Text=\"web text\" answer=yes via=udp");
  EXPECT_TRUE(service.Stop());
}

INSTANTIATE_TEST_SUITE_P(BothWays, CrossServiceTest,
                         ::testing::Values(Pairing{Bitness::k32, Bitness::k64},
                                           Pairing{Bitness::k64, Bitness::k32}),
                         PairingName);

}  // namespace

}  // namespace orv
