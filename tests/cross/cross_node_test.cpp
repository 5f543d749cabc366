// Nodes of both bitnesses in one group (node_helper processes of either
// build): each finds the other in the node registry, user messages reach the
// other's window in both directions, user data written by one is read by the
// other, and orvctl of either bitness shows the same registries.
#include <windows.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "bitness_programs.h"
#include "support/orvctl_runner.h"
#include "support/node_helper_process.h"

namespace orv {

namespace {

const char kGroup[] = "ORVTXNODE1";
constexpr uint32_t kModule32 = 0x7501;
constexpr uint32_t kModule64 = 0x7502;

std::vector<std::wstring> NodeArguments(uint32_t module) {
  wchar_t text[16];
  swprintf(text, 16, L"%x", module);
  return {L"--group", std::wstring(kGroup, kGroup + sizeof kGroup - 1), L"--module", text};
}

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

// The helper's answer to "received" once it lists `count` messages (or what
// it lists after two seconds).
std::string WaitReceived(NodeHelperProcess& node, unsigned count) {
  std::string answer;
  for (int i = 0; i < 100; ++i) {
    answer = node.Command("received");
    if (answer.rfind("received " + std::to_string(count), 0) == 0) break;
    Sleep(20);
  }
  return answer;
}

// Lines of `text` that contain `part`.
int LinesWith(const std::string& text, const std::string& part) {
  std::istringstream in(text);
  int count = 0;
  for (std::string line; std::getline(in, line);) count += line.find(part) != std::string::npos;
  return count;
}

TEST(CrossNodeTest, NodesOfBothBitnessesShareTheGroupTheirMessagesAndTheirData) {
  const std::wstring helper32 = ProgramOf(Bitness::k32, L"node_helper.exe");
  const std::wstring helper64 = ProgramOf(Bitness::k64, L"node_helper.exe");
  ASSERT_TRUE(IsProgramOf(Bitness::k32, helper32)) << WideToUtf8(helper32);
  ASSERT_TRUE(IsProgramOf(Bitness::k64, helper64)) << WideToUtf8(helper64);
  NodeHelperProcess node32(NodeArguments(kModule32), {}, helper32.c_str());
  NodeHelperProcess node64(NodeArguments(kModule64), {}, helper64.c_str());
  ASSERT_TRUE(node32.Started());
  ASSERT_TRUE(node64.Started());

  // The node registry, written by the one, read by the other.
  EXPECT_EQ(node32.Command("pid " + std::to_string(node64.NodeId())),
            "pid " + std::to_string(node64.Pid()));
  EXPECT_EQ(node64.Command("pid " + std::to_string(node32.NodeId())),
            "pid " + std::to_string(node32.Pid()));

  // A frame to the other's window, both ways, found by module in the group.
  ASSERT_EQ(node32.Command("send 0 " + Hex(kModule64) + " " + kGroup).rfind("ok ", 0), 0u);
  ASSERT_EQ(node64.Command("send 0 " + Hex(kModule32) + " " + kGroup).rfind("ok ", 0), 0u);
  const std::string at64 = WaitReceived(node64, 1);
  const std::string at32 = WaitReceived(node32, 1);
  EXPECT_EQ(at64.rfind("received 1 " + std::to_string(node32.NodeId()) + "," + Hex(kModule32) +
                           ",7e570001,",
                       0),
            0u)
      << at64;
  EXPECT_EQ(at32.rfind("received 1 " + std::to_string(node64.NodeId()) + "," + Hex(kModule64) +
                           ",7e570001,",
                       0),
            0u)
      << at32;

  // The group's user data, written by the one, read by the other.
  ASSERT_EQ(node32.Command("setdata from32 value-of-the-32-bit-node"), "ok");
  ASSERT_EQ(node64.Command("setdata from64 value-of-the-64-bit-node"), "ok");
  EXPECT_EQ(node64.Command("getdata from32"), "data value-of-the-32-bit-node");
  EXPECT_EQ(node32.Command("getdata from64"), "data value-of-the-64-bit-node");

  // orvctl of either bitness reads every registry alike.
  const std::string group = kGroup;
  for (const std::string& command : {"nodes " + group, "userdata " + group}) {
    SCOPED_TRACE(command);
    const ToolRun by32 = RunOrvctl(command, ProgramOf(Bitness::k32, L"orvctl.exe"));
    const ToolRun by64 = RunOrvctl(command, ProgramOf(Bitness::k64, L"orvctl.exe"));
    EXPECT_EQ(by32.code, 0) << by32.err;
    EXPECT_EQ(by64.code, 0) << by64.err;
    EXPECT_EQ(by32.out, by64.out);
  }
  const ToolRun nodes = RunOrvctl("nodes " + group, ProgramOf(Bitness::k32, L"orvctl.exe"));
  EXPECT_EQ(LinesWith(nodes.out, " " + std::to_string(node32.Pid()) + " "), 1) << nodes.out;
  EXPECT_EQ(LinesWith(nodes.out, " " + std::to_string(node64.Pid()) + " "), 1) << nodes.out;
  EXPECT_EQ(LinesWith(nodes.out, " live "), 2) << nodes.out;
  const ToolRun data = RunOrvctl("userdata " + group, ProgramOf(Bitness::k64, L"orvctl.exe"));
  EXPECT_EQ(LinesWith(data.out, "value-of-the-32-bit-node"), 1) << data.out;
  EXPECT_EQ(LinesWith(data.out, "value-of-the-64-bit-node"), 1) << data.out;
  for (Bitness bits : {Bitness::k32, Bitness::k64}) {
    const ToolRun groups = RunOrvctl("groups", ProgramOf(bits, L"orvctl.exe"));
    EXPECT_EQ(groups.code, 0) << groups.err;
    EXPECT_EQ(LinesWith(groups.out, " " + group + " "), 1) << BitnessName(bits) << groups.out;
  }

  EXPECT_TRUE(node32.Quit());
  EXPECT_TRUE(node64.Quit());
}

}  // namespace

}  // namespace orv
