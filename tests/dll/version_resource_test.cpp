// The VERSIONINFO resource of each binary the SDK ships (the DLL, the
// service, orvctl), read as Windows reads it (GetFileVersionInfoW,
// VerQueryValueW): the project's one version as file and product version,
// in the fixed part and in the strings, the description, the original file
// name and the file type; and the public header's version macros, the same
// as the DLL's resource.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/module_path.h"
#include "diag/string_convert.h"
#include "orv_version.h"
#include "orvlumenclient.h"

namespace orv {

namespace {

struct Binary {
  const wchar_t* file;
  DWORD file_type;
  const char* description;
};

const Binary kBinaries[] = {
    {L"orvlumenclient.dll", VFT_DLL, "Client library of the local state service"},
    {L"orv-state-service.exe", VFT_APP, "Reference state service"},
    {L"orvctl.exe", VFT_APP, "Command-line tool for the state service and its registries"},
};

// The version resource of a binary beside the test; empty when it has none.
std::vector<char> VersionInfo(const wchar_t* file) {
  const std::wstring path = PathBesideExe(std::wstring(file));
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  std::vector<char> info(size);
  if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, info.data())) info.clear();
  return info;
}

// A value of the U.S. English, Unicode string block; empty when missing.
std::string StringValue(const std::vector<char>& info, const wchar_t* name) {
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  void* value = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0) return "";
  return WideToUtf8(static_cast<const wchar_t*>(value));
}

TEST(VersionResourceTest, EveryShippedBinaryCarriesTheProjectVersion) {
  const DWORD version_ms = (ORV_VERSION_MAJOR << 16) | ORV_VERSION_MINOR;
  const DWORD version_ls = ORV_VERSION_PATCH << 16;
  for (const Binary& binary : kBinaries) {
    const std::string file = WideToUtf8(binary.file);
    SCOPED_TRACE(file);
    const std::vector<char> info = VersionInfo(binary.file);
    ASSERT_FALSE(info.empty()) << "no version resource, error " << GetLastError();

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(sizeof(VS_FIXEDFILEINFO), length);
    EXPECT_EQ(VS_FFI_SIGNATURE, fixed->dwSignature);
    EXPECT_EQ(version_ms, fixed->dwFileVersionMS);
    EXPECT_EQ(version_ls, fixed->dwFileVersionLS);
    EXPECT_EQ(version_ms, fixed->dwProductVersionMS);
    EXPECT_EQ(version_ls, fixed->dwProductVersionLS);
    EXPECT_EQ(binary.file_type, fixed->dwFileType);
    EXPECT_EQ(static_cast<DWORD>(VOS_NT_WINDOWS32), fixed->dwFileOS);

    EXPECT_EQ(ORV_VERSION_STRING, StringValue(info, L"FileVersion"));
    EXPECT_EQ(ORV_VERSION_STRING, StringValue(info, L"ProductVersion"));
    EXPECT_EQ("orvlumenclient", StringValue(info, L"ProductName"));
    EXPECT_EQ(binary.description, StringValue(info, L"FileDescription"));
    EXPECT_EQ(file, StringValue(info, L"OriginalFilename"));
    EXPECT_EQ(file.substr(0, file.rfind('.')), StringValue(info, L"InternalName"));
  }
}

// What a game compares: the header it was built with against the DLL it
// loads.
TEST(VersionResourceTest, TheHeaderCarriesTheVersionOfTheDllResource) {
  const std::vector<char> info = VersionInfo(L"orvlumenclient.dll");
  ASSERT_FALSE(info.empty());
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(static_cast<DWORD>(ORVLUMENCLIENT_VERSION_MAJOR), HIWORD(fixed->dwFileVersionMS));
  EXPECT_EQ(static_cast<DWORD>(ORVLUMENCLIENT_VERSION_MINOR), LOWORD(fixed->dwFileVersionMS));
  EXPECT_EQ(static_cast<DWORD>(ORVLUMENCLIENT_VERSION_PATCH), HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(ORVLUMENCLIENT_VERSION_STRING, StringValue(info, L"ProductVersion"));
  EXPECT_EQ(std::to_string(ORVLUMENCLIENT_VERSION_MAJOR) + "." +
                std::to_string(ORVLUMENCLIENT_VERSION_MINOR) + "." +
                std::to_string(ORVLUMENCLIENT_VERSION_PATCH),
            ORVLUMENCLIENT_VERSION_STRING);
}

}  // namespace

}  // namespace orv
