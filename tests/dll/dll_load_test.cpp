// The real DLL's load-time setup: each case loads its own copy from a fresh
// folder, with or without a "log.config", and reads the logs and the mark
// file that the copy writes beside itself.
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/module_path.h"
#include "base/scoped_handle.h"
#include "orvlumenclient.h"

namespace orv {

namespace {

const char kMarkFile[] = "2048A269-AEA5-4c83-9F16-EB2B537286B4";

bool Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void DeleteTree(const std::string& dir) {
  WIN32_FIND_DATAA found;
  ScopedFindHandle search(FindFirstFileA((dir + "\\*").c_str(), &found));
  if (search) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = dir + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        DeleteTree(path);
      } else {
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(search.Get(), &found));
  }
  RemoveDirectoryA(dir.c_str());
}

// A copy of the DLL in its own folder, loaded by its full path. The folder is
// emptied first; it stays behind after the case for a look at its logs.
class DllCopy {
 public:
  DllCopy(const std::string& name, const char* config) {
    dir_ = PathBesideExe("dll_load_" + name);
    DeleteTree(dir_);
    CreateDirectoryA(dir_.c_str(), nullptr);
    CopyFileA(PathBesideExe("orvlumenclient.dll").c_str(), Path().c_str(), FALSE);
    if (config != nullptr) {
      std::ofstream(dir_ + "\\log.config", std::ios::binary) << config;
    }
    Load();
  }
  ~DllCopy() { Unload(); }

  void Load() {
    if (module_ == nullptr) module_ = LoadLibraryA(Path().c_str());
  }
  void Unload() {
    if (module_ != nullptr) FreeLibrary(module_);
    module_ = nullptr;
  }
  bool Loaded() const { return module_ != nullptr; }
  IOrvStateClient* CreateStateClient() const {
    auto create = reinterpret_cast<PFN_orvCreateStateClient>(
        reinterpret_cast<void*>(GetProcAddress(module_, "orvCreateStateClient")));
    return create ? create() : nullptr;
  }
  PFN_orvReleaseStateClient ReleaseFunction() const {
    return reinterpret_cast<PFN_orvReleaseStateClient>(
        reinterpret_cast<void*>(GetProcAddress(module_, "orvReleaseStateClient")));
  }
  void Release(IOrvStateClient* client) const { ReleaseFunction()(client); }
  // True while this copy is mapped into the process, whoever holds it.
  bool Mapped() const { return GetModuleHandleA(Path().c_str()) != nullptr; }

  // The log of this process: "" for the detailed one, "_imp" for the other.
  std::string Log(const std::string& suffix) const {
    const std::string path = LogPath(suffix);
    return !path.empty() && Exists(path) ? ReadAll(path) : "";
  }
  std::string LogPath(const std::string& suffix) const {
    WIN32_FIND_DATAA found;
    if (!ScopedFindHandle(FindFirstFileA((dir_ + "\\logs\\*-*").c_str(), &found))) return "";
    return dir_ + "\\logs\\" + found.cFileName + "\\orvlumenclient.dll_" +
           std::to_string(GetCurrentProcessId()) + suffix + ".log";
  }
  bool HasLogFolder() const { return Exists(dir_ + "\\logs"); }
  bool HasMarkFile() const { return Exists(dir_ + "\\" + kMarkFile); }

 private:
  std::string Path() const { return dir_ + "\\orvlumenclient.dll"; }

  std::string dir_;
  HMODULE module_ = nullptr;
};

// One written line: level first, then "TH: n TS: n", function and message,
// ending in CR LF (the files are text files).
bool HasLine(const std::string& log, const std::string& level, const std::string& tail) {
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind(level + " TH: ", 0) != 0) continue;
    const std::string end = " " + tail + "\r";
    if (line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0)
      return true;
  }
  return false;
}

// How many written lines end in `tail`.
int CountLines(const std::string& log, const std::string& tail) {
  std::istringstream lines(log);
  std::string line;
  int count = 0;
  const std::string end = " " + tail + "\r";
  while (std::getline(lines, line)) {
    if (line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0)
      ++count;
  }
  return count;
}

// True when nothing else has the file open: it opens with no sharing at all.
bool OpensExclusively(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// Runs a client through a warning (no service mutex) and an error (a text
// buffer below 80 bytes).
void WarnAndErr(const DllCopy& copy) {
  IOrvStateClient* client = copy.CreateStateClient();
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->IsServerAlive(), 0);
  char text[80];
  unsigned int size = 79;
  EXPECT_EQ(client->GetLoginState2("a", "b", text, &size), 0);
  copy.Release(client);
}

TEST(DllLoad, WithoutConfigWarningsAndErrorsReachBothLogsAndErrorsTouchTheMarkFile) {
  DllCopy copy("default", nullptr);
  ASSERT_TRUE(copy.Loaded());
  EXPECT_TRUE(copy.HasLogFolder());
  EXPECT_FALSE(copy.HasMarkFile());
  WarnAndErr(copy);
  for (const char* suffix : {"", "_imp"}) {
    SCOPED_TRACE(suffix);
    const std::string log = copy.Log(suffix);
    EXPECT_TRUE(HasLine(log, "Warning", "LumenClient::IsServerAlive [LU-LC-ISA] didn't work"))
        << log;
    EXPECT_TRUE(HasLine(log, "Error", "LumenClient::GetLoginState2 [!LU-LC-GLS2!] Invalid Data"))
        << log;
    EXPECT_EQ(log.find("Entry function"), std::string::npos);
  }
  EXPECT_TRUE(copy.HasMarkFile());
}

TEST(DllLoad, TraceLevelLogsEveryScopeInTheDetailedLogOnly) {
  DllCopy copy("trace", "trace");
  ASSERT_TRUE(copy.Loaded());
  WarnAndErr(copy);
  const std::string log = copy.Log("");
  for (const char* scope :
       {"orvCreateStateClient", "LumenClient::StartUp", "COrvStateClientImpl::GetLoginState2",
        "orvReleaseStateClient", "COrvStateClientImpl::~COrvStateClientImpl",
        "LumenClient::ShutDown"}) {
    EXPECT_TRUE(HasLine(log, "Trace", std::string(scope) + " Entry function " + scope)) << scope;
  }
  const std::string important = copy.Log("_imp");
  EXPECT_EQ(important.find("Entry function"), std::string::npos);
  EXPECT_TRUE(HasLine(important, "Warning", "LumenClient::IsServerAlive [LU-LC-ISA] didn't work"));
}

TEST(DllLoad, ALoadAfterAnUnloadAppendsAndAnUnloadClosesItsFiles) {
  DllCopy copy("reload", nullptr);
  ASSERT_TRUE(copy.Loaded());
  WarnAndErr(copy);
  const std::string error = "LumenClient::GetLoginState2 [!LU-LC-GLS2!] Invalid Data";
  copy.Unload();
  for (const char* suffix : {"", "_imp"}) {
    SCOPED_TRACE(suffix);
    const std::string log = copy.Log(suffix);
    EXPECT_EQ(CountLines(log, error), 1) << log;
    // The closing banner comes before the files close.
    EXPECT_NE(log.find("CProcessEnv::~CProcessEnv ---\t"), std::string::npos) << log;
    EXPECT_TRUE(OpensExclusively(copy.LogPath(suffix))) << "still open after FreeLibrary";
  }

  copy.Load();
  ASSERT_TRUE(copy.Loaded());
  WarnAndErr(copy);
  for (const char* suffix : {"", "_imp"}) {
    SCOPED_TRACE(suffix);
    const std::string log = copy.Log(suffix);
    EXPECT_EQ(CountLines(log, error), 2) << "the first load's lines are kept\n" << log;
    EXPECT_FALSE(OpensExclusively(copy.LogPath(suffix))) << "open while loaded";
  }
  copy.Unload();

  // Files last written before this process started are an earlier process's
  // with the same id: a load starts them afresh.
  FILETIME created, exited, kernel, user;
  ASSERT_TRUE(GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user));
  ULARGE_INTEGER before;
  before.LowPart = created.dwLowDateTime;
  before.HighPart = created.dwHighDateTime;
  before.QuadPart -= 3600ull * 10000000ull;  // an hour earlier
  const FILETIME earlier = {before.LowPart, before.HighPart};
  for (const char* suffix : {"", "_imp"}) {
    HANDLE file = CreateFileA(copy.LogPath(suffix).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &earlier));
    CloseHandle(file);
  }
  copy.Load();
  ASSERT_TRUE(copy.Loaded());
  copy.Unload();
  for (const char* suffix : {"", "_imp"}) {
    SCOPED_TRACE(suffix);
    EXPECT_EQ(CountLines(copy.Log(suffix), error), 0) << copy.Log(suffix);
    EXPECT_TRUE(DeleteFileA(copy.LogPath(suffix).c_str())) << GetLastError();
  }
}

// A client holds the DLL loaded: FreeLibrary under it unmaps nothing, and
// its release, through the function taken before, unloads the DLL (its
// unload teardown included) on the way back.
TEST(DllLoad, AReleaseAfterFreeLibraryUnloadsTheDllOnItsWayBack) {
  DllCopy copy("release_after_free", nullptr);
  ASSERT_TRUE(copy.Loaded());
  IOrvStateClient* client = copy.CreateStateClient();
  ASSERT_NE(client, nullptr);
  const PFN_orvReleaseStateClient release = copy.ReleaseFunction();
  copy.Unload();
  EXPECT_TRUE(copy.Mapped());
  EXPECT_FALSE(OpensExclusively(copy.LogPath(""))) << "closed while a client holds the DLL";
  EXPECT_EQ(client->IsServerAlive(), 0);  // still at work: there is no service here
  release(client);
  EXPECT_FALSE(copy.Mapped());
  for (const char* suffix : {"", "_imp"}) {
    SCOPED_TRACE(suffix);
    EXPECT_NE(copy.Log(suffix).find("CProcessEnv::~CProcessEnv ---\t"), std::string::npos);
    EXPECT_TRUE(OpensExclusively(copy.LogPath(suffix))) << "still open after the last release";
  }
}

TEST(DllLoad, ConfigWithALineBreakSilencesTheDll) {
  DllCopy copy("silent", "trace\n");
  ASSERT_TRUE(copy.Loaded());
  WarnAndErr(copy);
  EXPECT_EQ(copy.Log(""), "");
  EXPECT_EQ(copy.Log("_imp"), "");
  EXPECT_FALSE(copy.HasMarkFile());
}

}  // namespace

}  // namespace orv
