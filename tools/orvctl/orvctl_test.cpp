#include <windows.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "base/scoped_handle.h"
#include "orv_version.h"
#include "registry/client_server_data_manager.h"
#include "registry/node_data_manager.h"
#include "registry/robust_group_data_manager.h"
#include "registry/segment_span.h"
#include "registry/user_data_manager.h"
#include "support/child_process.h"
#include "support/orvctl_runner.h"

namespace orv {

namespace {

const char kGroup[] = "GRPCTLTEST";

std::vector<std::string> Tokens(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> tokens;
  for (std::string t; in >> t;) tokens.push_back(t);
  return tokens;
}

// The table row whose column `column` is `value`; empty when none.
std::vector<std::string> RowWith(const std::string& out, size_t column, const std::string& value) {
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> tokens = Tokens(line);
    if (tokens.size() > column && tokens[column] == value) return tokens;
  }
  return {};
}

int CountNodes(const char* group) {
  CNodeDataManager nodes;
  if (!nodes.Open(group)) return 0;
  int count = 0;
  nodes.EnumData(
      [](const NodeRecord* r, void* user) {
        if (r->node_id) ++*static_cast<int*>(user);
        return true;
      },
      &count);
  return count;
}

// A named segment of `size` zero bytes with the first words set (the test's
// stand-in for a foreign or service-written segment).
ScopedHandle MakeSegment(const std::string& name, DWORD size,
                         std::vector<std::pair<size_t, uint32_t>> words) {
  ScopedHandle mapping(
      CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, name.c_str()));
  if (!mapping) return mapping;
  void* view = MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, size);
  if (view) {
    SegmentWriter w(static_cast<uint8_t*>(view), size);
    for (const auto& word : words) w.SetU32(word.first, word.second);
    UnmapViewOfFile(view);
  }
  return mapping;
}

TEST(Orvctl, ShowsNodesOfGroupWithTwoRegisteredNodes) {
  ChildProcess first, second;
  ASSERT_TRUE(
      first.Start(L"registry_helper.exe", {L"node-register", L"GRPCTLTEST", L"20001", L"1111"}));
  ASSERT_TRUE(
      second.Start(L"registry_helper.exe", {L"node-register", L"GRPCTLTEST", L"10001", L"2222"}));
  for (int i = 0; i < 400 && CountNodes(kGroup) < 2; ++i) Sleep(25);
  ASSERT_EQ(CountNodes(kGroup), 2);

  ToolRun run = RunOrvctl("nodes GRPCTLTEST");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
            "Nodes of group GRPCTLTEST: 2 of 203 slots used");
  EXPECT_EQ(Tokens(run.out.substr(run.out.find('\n') + 1)).front(), "slot");
  const std::string pid1 = std::to_string(first.Pid());
  const std::string pid2 = std::to_string(second.Pid());
  // Which helper took slot 0 depends on which registered first.
  std::vector<std::string> row1 = RowWith(run.out, 3, pid1);
  std::vector<std::string> row2 = RowWith(run.out, 3, pid2);
  ASSERT_EQ(row1.size(), 7u) << run.out;
  ASSERT_EQ(row2.size(), 7u) << run.out;
  EXPECT_EQ(
      std::vector<std::string>(row1.begin() + 1, row1.end()),
      (std::vector<std::string>{"0x00001111", "0x00020001", pid1, "0x00001111", "live", "yes"}));
  EXPECT_EQ(
      std::vector<std::string>(row2.begin() + 1, row2.end()),
      (std::vector<std::string>{"0x00002222", "0x00010001", pid2, "0x00002222", "live", "yes"}));
  EXPECT_EQ(std::stoi(row1[0]) + std::stoi(row2[0]), 1);

  // A node whose process ended keeps its record until cleaned; orvctl shows
  // that its process is gone.
  first.Terminate(9, 5000);
  run = RunOrvctl("nodes GRPCTLTEST");
  EXPECT_EQ(run.code, 0);
  ASSERT_EQ(RowWith(run.out, 3, pid1).size(), 7u) << run.out;
  EXPECT_EQ(RowWith(run.out, 3, pid1)[6], "no");
  EXPECT_EQ(RowWith(run.out, 3, pid2)[6], "yes");
  second.Terminate(9, 5000);
}

TEST(Orvctl, MissingSegmentsAndWrongCommandLinesAreOneLineErrors) {
  ScopedHandle foreign = MakeSegment(std::string("GRPCTLBAD@") + CNodeDataManager::kDataSuffix,
                                     4096, {{0, 0x50504E44}, {4, 0x20002}, {16, 4096}});
  ASSERT_TRUE(foreign.Valid());
  struct Case {
    const char* arguments;
    int code;
    const char* error;
  } cases[] = {
      {"nodes GRPCTLNONE", 1, "orvctl: the node registry of group GRPCTLNONE does not exist\n"},
      {"nodes GRPCTLBAD", 1,
       "orvctl: the node registry of group GRPCTLBAD fails its header check\n"},
      {"userdata GRPCTLNONE", 1, "orvctl: the user data of group GRPCTLNONE does not exist\n"},
      {"csport GRPCTLNONE", 1,
       "orvctl: the client-server registry of group GRPCTLNONE does not exist\n"},
      {"groups", 1, "orvctl: the group directory does not exist (no segment present)\n"},
      // A wrong command line: exit code 2, nothing looked at.
      {"nodes Local\\X", 2, "orvctl: group: printable text without blanks or '\\'\n"},
      {"nodes A B", 2, "orvctl: usage: orvctl nodes [group]\n"},
      {"groups extra", 2, "orvctl: usage: orvctl groups\n"},
      {"frobnicate", 2, "orvctl: unknown command 'frobnicate' (see: orvctl --help)\n"},
      {"", 2, "orvctl: no command given (see: orvctl --help)\n"},
      {"help frobnicate", 2, "orvctl: help: no command 'frobnicate' (see: orvctl --help)\n"},
      {"alive --wait", 2, "orvctl: usage: orvctl alive\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const ToolRun run = RunOrvctl(c.arguments);
    EXPECT_EQ(run.code, c.code);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.error);
  }
}

TEST(Orvctl, HelpOfAllAndOfEachCommandAndTheVersion) {
  const ToolRun help = RunOrvctl("--help");
  EXPECT_EQ(help.code, 0);
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.out.compare(0, 37, "usage: orvctl <command> [arguments]  "), 0) << help.out;
  EXPECT_NE(help.out.find("\n  doctor [path]           checks and explains"), std::string::npos)
      << help.out;
  EXPECT_NE(help.out.find("Exit codes: 0 done; 1 "), std::string::npos) << help.out;
  EXPECT_EQ(RunOrvctl("-h").out, help.out);
  EXPECT_EQ(RunOrvctl("help").out, help.out);

  // One command: its usage, what it calls, how long it waits, an example.
  const ToolRun get = RunOrvctl("help get");
  EXPECT_EQ(get.code, 0);
  EXPECT_EQ(get.out.substr(0, get.out.find('\n')),
            "usage: orvctl get [--wait] [--long] <name1> <name2>");
  EXPECT_NE(get.out.find("\nIt waits up to 30000 ms for the answer."), std::string::npos)
      << get.out;
  EXPECT_NE(get.out.find("\nexample: orvctl get --long alice north\n"), std::string::npos)
      << get.out;
  EXPECT_EQ(RunOrvctl("get --help").out, get.out);
  EXPECT_EQ(RunOrvctl("help windowhandle").out.find("--wait"), std::string::npos);

  const ToolRun version = RunOrvctl("--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, "orvctl " ORV_VERSION_STRING "\n");
}

TEST(Orvctl, ShowsUserDataGroupDirectoryAndServicePort) {
  CUserDataManager user_data;
  ASSERT_TRUE(user_data.Init(kGroup, 1000));
  ASSERT_TRUE(user_data.Insert("greeting", "hello\x01", 6));
  CRobustGroupDataManager groups;
  groups.init(1000);
  groups.set(kGroup);
  ScopedHandle cs = MakeSegment(std::string(kGroup) + "@" + CClientServerDataManager::kDataSuffix,
                                4096, {{0, 0x50504353}, {4, 0x20001}, {12, 4096}, {16, 50123}});
  ASSERT_TRUE(cs.Valid());

  ToolRun run = RunOrvctl("userdata GRPCTLTEST");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n')),
            "User data of group GRPCTLTEST: 1 items, 42 of 32768 bytes used");
  EXPECT_EQ(RowWith(run.out, 0, "greeting"),
            (std::vector<std::string>{"greeting", "6", "hello\\x01"}));

  run = RunOrvctl("groups");
  EXPECT_EQ(run.code, 0) << run.err;
  const std::vector<std::string> row = RowWith(run.out, 2, kGroup);
  ASSERT_EQ(row.size(), 6u) << run.out;
  EXPECT_EQ(row[0], "0");
  EXPECT_EQ(row[1], "0");
  EXPECT_LE(std::stoul(row[4]), 5u);  // age in seconds, just set
  EXPECT_EQ(row[5], "s");

  run = RunOrvctl("csport GRPCTLTEST");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "State service UDP port of group GRPCTLTEST: 50123\n");
}

}  // namespace

}  // namespace orv
