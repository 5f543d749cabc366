#include "base/module_path.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {

namespace {

TEST(PathInModuleDir, NamesAFileBesideTheModule) {
  char exe[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, exe, MAX_PATH);
  ASSERT_GT(length, 0u);
  std::string expected(exe, length);
  expected.resize(expected.rfind('\\'));
  EXPECT_EQ(PathInModuleDir(nullptr, "log.config"), expected + "\\log.config");
  EXPECT_EQ(PathInModuleDir(GetModuleHandleA("kernel32.dll"), "x.txt").substr(0, 3), "C:\\");
  EXPECT_EQ(PathBesideExe(std::string("log.config")), expected + "\\log.config");
  EXPECT_EQ(PathBesideExe(std::wstring(L"")).back(), L'\\');
}

}  // namespace

}  // namespace orv
