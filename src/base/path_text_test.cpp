#include "base/path_text.h"

#include <gtest/gtest.h>

namespace orv {

namespace {

TEST(PathBesideFile, ReplacesTheFileNameAfterTheLastBackslash) {
  EXPECT_EQ(PathBesideFile(std::string("C:\\games\\bin\\game.exe"), "log.config"),
            "C:\\games\\bin\\log.config");
  EXPECT_EQ(PathBesideFile(std::wstring(L"C:\\a.b\\lib.dll"), L"x.exe"), L"C:\\a.b\\x.exe");
  // The folder itself, with its backslash.
  EXPECT_EQ(PathBesideFile(std::string("C:\\bin\\orvctl.exe"), ""), "C:\\bin\\");
  // No backslash: kept whole.
  EXPECT_EQ(PathBesideFile(std::string("game.exe"), "log.config"), "game.exe\\log.config");
}

}  // namespace

}  // namespace orv
