// The SDK as a game developer takes it, run: the reference state service of
// the unpacked SDK archive, and against it the programs that sdk_build_test
// built with find_package against that archive (the four examples with
// MinGW, the MSVC-mode consumer with clang-cl and lld-link). Each must do
// its whole session: what it records comes back, the account list shows it,
// and after the delete it is gone. Then the game of the archive's README
// quick start, built from that README alone: it prints what the README says
// it prints, and the SDK's orvctl doctor, given the game's exe as the README
// shows, finds no problem. ORV_SDK_DIR names the unpacked SDK and
// ORV_SDK_PROGRAMS the folder of the built programs (tests/sdk/CMakeLists.txt).
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "diag/string_convert.h"
#include "support/orvctl_runner.h"
#include "support/state_service_process.h"

namespace orv {

namespace {

std::wstring Folder(const wchar_t* variable) {
  wchar_t folder[MAX_PATH] = {};
  const DWORD length = GetEnvironmentVariableW(variable, folder, MAX_PATH);
  return length == 0 || length >= MAX_PATH ? std::wstring() : folder;
}

struct Program {
  const wchar_t* path;  // in ORV_SDK_PROGRAMS
  const char* out;      // its whole output
};

const Program kPrograms[] = {
    {L"examples\\c\\orv_example_c.exe",
     "set: \"example-c\" \"Game written in C\" 7 8 9 \"hello from C\"\n"
     "get: value 7, data \"value1=7 value2=8 value3=9\", text \"hello from C\"\n"
     "list: 1 account(s)\n"
     "  id \"example-c\" pt \"Game written in C\"\n"
     "delete: \"example-c\" \"Game written in C\"\n"
     "get after delete: value 0, text \"\"\n"},
    {L"examples\\cpp\\orv_example_cpp.exe",
     "set: \"example-cpp\" \"Game written in C++\" 4 5 6 \"hello from C++\"\n"
     "get: text \"hello from C++\"\n"
     "list: 1 account(s)\n"
     "  id \"example-cpp\" pt \"Game written in C++\"\n"
     "delete: \"example-cpp\" \"Game written in C++\"\n"
     "get after delete: text \"\"\n"},
    {L"examples\\load_library\\orv_example_load_library.exe",
     "size queries: lists of 100 entries of 260 bytes, texts of 80 bytes\n"
     "set: \"example-load-library\" 1 2 3 \"hello from LoadLibrary\"\n"
     "get: value 1, data \"value1=1 value2=2 value3=3\", text \"hello from LoadLibrary\"\n"
     "list: 1 account(s)\n"
     "  id \"example-load-library\" pt \"example-load-library\"\n"
     "delete: \"example-load-library\"\n"},
    {L"examples\\async_game_loop\\orv_example_async_game_loop.exe",
     "alive: 1\n"
     "set: \"example-async\" \"Game with a frame loop\" 1 2 3 \"hello from the frame loop\"\n"
     "get: value 1, data \"value1=1 value2=2 value3=3\", text \"hello from the frame loop\"\n"
     "list: 1 account(s)\n"
     "  id \"example-async\" pt \"Game with a frame loop\"\n"
     "delete: \"example-async\" \"Game with a frame loop\"\n"
     "get after delete: value 0, text \"\"\n"},
    // Silent: its exit code is the number of failed checks.
    {L"msvc_consumer\\orv_msvc_consumer.exe", ""},
};

// What the README's quick start says the game prints: the indented lines
// after its step "**5. Run the game.**", each without its four blanks.
std::string QuickStartOutput(const std::wstring& readme) {
  std::ifstream in(readme.c_str(), std::ios::binary);
  std::string out;
  bool step = false;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.compare(0, 20, "**5. Run the game.**") == 0) step = true;
    if (!step) continue;
    if (line.compare(0, 4, "    ") == 0) {
      out += line.substr(4) + "\n";
    } else if (!out.empty()) {
      break;
    }
  }
  return out;
}

TEST(SdkConsumerTest, ProgramsBuiltAgainstTheSdkTalkToItsService) {
  const std::wstring sdk = Folder(L"ORV_SDK_DIR");
  const std::wstring programs = Folder(L"ORV_SDK_PROGRAMS");
  ASSERT_FALSE(sdk.empty() || programs.empty()) << "ORV_SDK_DIR and ORV_SDK_PROGRAMS are not set";
  const std::wstring service_exe = sdk + L"\\bin\\orv-state-service.exe";
  StateServiceProcess service({}, StateServiceProcess::kNoJournal, service_exe.c_str());
  ASSERT_TRUE(service.WaitReady()) << WideToUtf8(service_exe);

  for (const Program& program : kPrograms) {
    SCOPED_TRACE(WideToUtf8(program.path));
    const ToolRun run = RunProgram(programs + L"\\" + program.path, "");
    EXPECT_EQ(0, run.code);
    EXPECT_EQ(program.out, run.out);
    EXPECT_EQ("", run.err);
  }

  // The README's quick start: its game, and the doctor on its exe.
  const std::wstring game = programs + L"\\quick_start\\build\\game.exe";
  const std::string expected = QuickStartOutput(sdk + L"\\README.md");
  EXPECT_NE(expected.find("answered: "), std::string::npos) << expected;
  const ToolRun run = RunProgram(game, "");
  EXPECT_EQ(0, run.code);
  EXPECT_EQ(expected, run.out);
  const ToolRun doctor =
      RunProgram(sdk + L"\\bin\\orvctl.exe", "doctor \"" + WideToUtf8(game.c_str()) + "\"");
  EXPECT_EQ(0, doctor.code) << doctor.out << doctor.err;
  EXPECT_NE(doctor.out.find("\nno problems found\n"), std::string::npos) << doctor.out;
  EXPECT_TRUE(service.Stop());
}

}  // namespace

}  // namespace orv
