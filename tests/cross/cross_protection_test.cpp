// Protection across the bitness boundary, in all four pairings: a protector
// node and a protege node (node_helper processes of either build) in one
// group. The protege asks for protection and beats; the test ends its process,
// and the protector must find it dead, read its executable's path and start
// that executable again, which then takes over the old node id. A 32-bit
// protector cannot read a 64-bit protege's module list: it needs the image
// name from the process object.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bitness_programs.h"
#include "support/node_helper_process.h"
#include "ppnet/node_record_lookup.h"
#include "support/restarted_helpers.h"
#include "registry/node_data_manager.h"

namespace orv {

namespace {

constexpr uint32_t kProtectorModule = 0x7401;
constexpr uint32_t kProtegeModule = 0x7402;
// Heartbeat every 50 ms, judged every 250 ms.
const wchar_t kIntervals[] = L"50,250";
// Long enough for the protege's request to reach its protector and for a
// few judgements to find it beating.
constexpr DWORD kSettleMs = 2000;
constexpr DWORD kRestartWaitMs = 30000;

struct Pairing {
  Bitness protector;
  Bitness protege;
  const char* group;
};

void PrintTo(const Pairing& pairing, std::ostream* out) {
  *out << BitnessName(pairing.protector) << " protector, " << BitnessName(pairing.protege)
       << " protege";
}

std::string PairingName(const ::testing::TestParamInfo<Pairing>& info) {
  return std::string(info.param.protector == Bitness::k32 ? "Protector32" : "Protector64") +
         (info.param.protege == Bitness::k32 ? "Protege32" : "Protege64");
}

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::vector<std::wstring> NodeArguments(const std::string& group, uint32_t module) {
  wchar_t text[16];
  swprintf(text, 16, L"%x", module);
  return {L"--group", Wide(group), L"--module", text, L"--intervals", kIntervals};
}

std::vector<std::wstring> ProtegeArguments(const std::string& group) {
  wchar_t text[16];
  swprintf(text, 16, L"%x", kProtectorModule);
  std::vector<std::wstring> arguments = NodeArguments(group, kProtegeModule);
  arguments.insert(arguments.end(), {L"--protect-module", text});
  return arguments;
}

// What a restarted protege runs with: no command line, the protector's
// environment, no standard input.
std::vector<std::wstring> RestartArguments(const std::string& group) {
  std::vector<std::wstring> arguments = ProtegeArguments(group);
  arguments.push_back(L"--no-stdin");
  return arguments;
}

// The image of a process, read from its process object.
std::wstring ImageOf(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return std::wstring();
  wchar_t image[MAX_PATH] = {};
  DWORD length = MAX_PATH;
  const BOOL named = QueryFullProcessImageNameW(process, 0, image, &length);
  CloseHandle(process);
  return named ? std::wstring(image, length) : std::wstring();
}

bool SameFile(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Waits until the node registry gives `node_id` to a process other than
// `old_pid`; that process id, or 0 after `timeout_ms`.
DWORD WaitNodeMoved(const std::string& group, uint32_t node_id, DWORD old_pid, DWORD timeout_ms) {
  for (DWORD waited = 0; waited < timeout_ms; waited += 50) {
    CNodeDataManager registry;
    if (registry.Open(group.c_str())) {
      const NodeRecordLookup found = FindNodeRecord(registry, node_id);
      registry.Clear();
      if (found.process_id != 0 && found.process_id != old_pid) return found.process_id;
    }
    Sleep(50);
  }
  return 0;
}

class CrossProtectionTest : public ::testing::TestWithParam<Pairing> {};

TEST_P(CrossProtectionTest, AnEndedProtegeIsRestartedFromItsOwnExecutable) {
  const Pairing& pairing = GetParam();
  const std::wstring protector_exe = ProgramOf(pairing.protector, L"node_helper.exe");
  const std::wstring protege_exe = ProgramOf(pairing.protege, L"node_helper.exe");
  ASSERT_TRUE(IsProgramOf(pairing.protector, protector_exe)) << WideToUtf8(protector_exe);
  ASSERT_TRUE(IsProgramOf(pairing.protege, protege_exe)) << WideToUtf8(protege_exe);
  // Ends, at the end, every protege process, restarted ones included.
  RestartedHelpers proteges(L"ORV_NODE_HELPER_PIDS", protege_exe.c_str());

  // A restarted protege gets no command line: it takes its arguments from the
  // environment it inherits from the protector.
  NodeHelperProcess protector(NodeArguments(pairing.group, kProtectorModule),
                              RestartArguments(pairing.group), protector_exe.c_str());
  ASSERT_TRUE(protector.Started());
  NodeHelperProcess protege(ProtegeArguments(pairing.group), {}, protege_exe.c_str());
  ASSERT_TRUE(protege.Started());
  const uint32_t node_id = protege.NodeId();
  ASSERT_TRUE(proteges.WaitLogged(protege.Pid(), 10000));
  Sleep(kSettleMs);

  ASSERT_TRUE(protege.Kill());
  const DWORD next = WaitNodeMoved(pairing.group, node_id, protege.Pid(), kRestartWaitMs);
  ASSERT_NE(next, 0u) << "the " << BitnessName(pairing.protector) << " protector did not restart the "
                      << BitnessName(pairing.protege) << " protege";
  ASSERT_TRUE(proteges.WaitLogged(next, 10000));
  EXPECT_TRUE(SameFile(ImageOf(next), protege_exe)) << WideToUtf8(ImageOf(next));
  std::set<DWORD> expected = {protege.Pid(), next};
  std::set<DWORD> logged = proteges.Logged();
  logged.erase(protector.Pid());
  EXPECT_EQ(logged, expected);
  EXPECT_EQ(WaitForSingleObject(protector.Handle(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

INSTANTIATE_TEST_SUITE_P(
    AllFourPairings, CrossProtectionTest,
    ::testing::Values(Pairing{Bitness::k32, Bitness::k64, "ORVTXPROT1"},
                      Pairing{Bitness::k64, Bitness::k32, "ORVTXPROT2"},
                      Pairing{Bitness::k32, Bitness::k32, "ORVTXPROT3"},
                      Pairing{Bitness::k64, Bitness::k64, "ORVTXPROT4"}),
    PairingName);

}  // namespace

}  // namespace orv
