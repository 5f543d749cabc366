// orvctl explains why orvlumenclient.dll does not load: each case puts a copy
// of orvctl into a folder of its own with what the case needs beside it (no
// DLL, a file that is no DLL, a DLL that needs a DLL no machine has, the DLL
// of the other bitness) and runs a client command and the doctor there.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "diag/string_convert.h"
#include "support/orvctl_runner.h"

namespace orv {

namespace {

std::string DllPath(const OrvctlCopy& copy) {
  return WideToUtf8((copy.Folder() + L"orvlumenclient.dll").c_str());
}

bool StartsWith(const std::string& text, const std::string& start) {
  return text.compare(0, start.size(), start) == 0;
}

// `alive` fails with the load error (exit code 3), and the doctor shows the
// same reason on its first line and goes on with its other checks.
void ExpectExplained(const OrvctlCopy& copy, const std::string& reason) {
  const ToolRun alive = copy.Run("alive");
  EXPECT_EQ(alive.code, 3);
  EXPECT_EQ(alive.out, "");
  EXPECT_EQ(alive.err, "orvctl: " + reason + "\n");

  const ToolRun doctor = copy.Run("doctor");
  EXPECT_EQ(doctor.code, 1);
  EXPECT_TRUE(StartsWith(doctor.out, "FAIL  orvlumenclient.dll: " + reason + "\n")) << doctor.out;
  EXPECT_NE(doctor.out.find("\nok    log.config: "), std::string::npos) << doctor.out;
}

TEST(OrvctlLoad, MissingDll) {
  OrvctlCopy copy;
  ASSERT_TRUE(copy.Ok());
  ExpectExplained(copy, "cannot load " + DllPath(copy) +
                            ": there is no such file; orvctl loads the DLL from its own folder, "
                            "so put the orvlumenclient.dll of orvctl's build beside it (error 126)");
  // What needs no DLL still works.
  const ToolRun version = copy.Run("--version");
  EXPECT_EQ(version.code, 0);
  EXPECT_TRUE(StartsWith(version.out, "orvctl ")) << version.out;
  EXPECT_EQ(copy.Run("help set").code, 0);
}

TEST(OrvctlLoad, FileThatIsNoDll) {
  OrvctlCopy copy;
  ASSERT_TRUE(copy.Ok());
  ASSERT_TRUE(copy.Write(L"orvlumenclient.dll", "not a DLL\n"));
  ExpectExplained(copy, "cannot load " + DllPath(copy) + ": it is not a Windows DLL (error 193)");
}

TEST(OrvctlLoad, DllThatNeedsAMissingDll) {
  OrvctlCopy copy;
  ASSERT_TRUE(copy.Ok());
  ASSERT_TRUE(copy.Put(Utf8ToWide(ORV_MISSING_IMPORT_DLL), L"orvlumenclient.dll"));
  ExpectExplained(copy, "cannot load " + DllPath(copy) +
                            ": it needs orvmissing.dll, which is not found (looked beside orvctl, "
                            "in the system folders and on PATH) (error 126)");
}

// The 64-bit build's test, when the 32-bit build's programs are at hand.
TEST(OrvctlLoad, DllOfTheOtherBitness) {
  if (sizeof(void*) != 8 || GetEnvironmentVariableW(L"ORV_WIN32_BIN", nullptr, 0) == 0) {
    GTEST_SKIP() << "needs the 64-bit build and ORV_WIN32_BIN";
  }
  wchar_t bin[MAX_PATH];
  GetEnvironmentVariableW(L"ORV_WIN32_BIN", bin, MAX_PATH);
  OrvctlCopy copy;
  ASSERT_TRUE(copy.Ok());
  ASSERT_TRUE(copy.Put(std::wstring(bin) + L"\\orvlumenclient.dll", L"orvlumenclient.dll"));
  ExpectExplained(copy, "cannot load " + DllPath(copy) +
                            ": it is a 32-bit x86 DLL and this orvctl is 64-bit x86-64; use the "
                            "orvctl of the DLL's build (error 193)");
}

}  // namespace

}  // namespace orv
