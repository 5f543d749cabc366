// The load-time setup and the files it leads to, seen through a real module:
// the probe DLL (its DllMain runs the setup) is copied into a fresh folder,
// with or without a "log.config", and a helper process loads it, logs and
// exits. The test then reads what appeared beside the DLL.
#include "diag/load_setup.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <initializer_list>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "base/module_path.h"
#include "base/scoped_handle.h"
#include "support/child_process.h"

namespace orv {

namespace {

// Looked for beside the DLL, so it has to equal the name under which the tracer creates its mark
// file.
constexpr char kMarkName[] = "2048A269-AEA5-4c83-9F16-EB2B537286B4";
constexpr char kProbeName[] = "diag_module_helper.dll";

DWORD Attributes(const std::string& path) { return GetFileAttributesA(path.c_str()); }
bool Exists(const std::string& path) { return Attributes(path) != INVALID_FILE_ATTRIBUTES; }
bool IsFolder(const std::string& path) {
  const DWORD a = Attributes(path);
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit included; without the first test a
  // missing path would pass as a folder.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Returns bare names, not paths. A missing folder and an empty one both give an empty list.
std::vector<std::string> List(const std::string& dir) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA entry;
  ScopedFindHandle find(FindFirstFileA((dir + "\\*").c_str(), &entry));
  if (!find) return names;
  do {
    const std::string name = entry.cFileName;
    // RemoveTree recurses into what is listed here, so "." and ".." must stay out or it would walk
    // back into the same folder and its parent.
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(find.Get(), &entry));
  return names;
}

// Children go first because RemoveDirectoryA removes only an empty folder. Failures are ignored,
// and a path that does not exist merely fails in DeleteFileA, so SetUp can call this on a name
// never used before.
void RemoveTree(const std::string& path) {
  if (IsFolder(path)) {
    for (const std::string& name : List(path)) RemoveTree(path + "\\" + name);
    RemoveDirectoryA(path.c_str());
  } else {
    DeleteFileA(path.c_str());
  }
}

// Binary mode keeps CR and LF as they are on disk, which ParseLog depends on. A file that cannot
// be opened reads as empty, so callers check Exists separately.
std::string ReadAll(const std::string& path) {
  std::string bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, n);
    std::fclose(file);
  }
  return bytes;
}

void WriteAll(const std::string& path, const std::string& bytes) {
  // Binary mode again: in text mode the "debug\n" case would reach the disk as "debug\r\n" and
  // test the same thing as its neighbour.
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

std::string Today() {
  char date[16];
  const std::time_t now = std::time(nullptr);
  std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&now));
  return date;
}

// One parsed log line without its thread and time stamp numbers, which differ from run to run and
// so cannot be compared.
struct Line {
  std::string level, function, message;
  bool operator==(const Line& o) const {
    return level == o.level && function == o.function && message == o.message;
  }
};

std::ostream& operator<<(std::ostream& os, const Line& line) {
  return os << "{" << line.level << "|" << line.function << "|" << line.message << "}";
}

// "<level> TH: <n> TS: <n> <function> <message>" lines, each ended by exactly
// one CR LF; any other CR or LF fails.
::testing::AssertionResult ParseLog(const std::string& bytes, std::vector<Line>* lines) {
  lines->clear();
  size_t start = 0;
  while (start < bytes.size()) {
    const size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) return ::testing::AssertionFailure() << "unended line";
    const std::string text = bytes.substr(start, end - start);
    // The text stops at the first CR LF, so a break still inside it is a lone one: "a\r\r\n"
    // leaves "a\r" and fails here.
    if (text.find_first_of("\r\n") != std::string::npos) {
      return ::testing::AssertionFailure() << "stray line break in [" << text << "]";
    }
    // The last group may be empty, so a line with no message still matches as long as the space
    // after the function name is there.
    static const std::regex layout("(\\S+) TH: [0-9]+ TS: [0-9]+ (\\S+) (.*)");
    std::smatch m;
    if (!std::regex_match(text, m, layout)) {
      return ::testing::AssertionFailure() << "layout of [" << text << "]";
    }
    lines->push_back({m[1], m[2], m[3]});
    start = end + 2;
  }
  return ::testing::AssertionSuccess();
}

// The level is used directly as an index and has to be 0 to 6.
const char* LevelName(int level) {
  static const char* const names[] = {"Off", "Fault", "Error", "Warning", "Info", "Debug", "Trace"};
  return names[level];
}

// One copy of the probe DLL in its own folder.
struct Module {
  std::string dir;
  std::string dll() const { return dir + "\\" + kProbeName; }
  std::string mark() const { return dir + "\\" + kMarkName; }
  std::string logs() const { return dir + "\\logs"; }
  // The day folder is found by listing rather than by asking for today's date, so a run across
  // midnight still finds its file. With no day folder or several, the path is empty and the Exists
  // check in Lines fails.
  std::string LogFile(DWORD pid, bool important) const {
    const std::vector<std::string> days = List(logs());
    if (days.size() != 1) return std::string();
    // Process id 1234 gives "diag_module_helper.dll_1234.log" for the detailed file and
    // "diag_module_helper.dll_1234_imp.log" for the important one.
    return logs() + "\\" + days[0] + "\\" + kProbeName + "_" + std::to_string(pid) +
           (important ? "_imp.log" : ".log");
  }
};

class LoadSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(MAX_PATH, temp), 0u);
    static int counter = 0;
    // The process id keeps test programs running side by side apart, the counter the tests within
    // one program. GetTempPathA's result already ends in a backslash.
    root_ = std::string(temp) + "orv_diag_" + std::to_string(GetCurrentProcessId()) + "_" +
            std::to_string(++counter);
    // An earlier process with the same id may have left its folder behind, and CreateDirectoryA
    // would then fail.
    RemoveTree(root_);
    ASSERT_TRUE(CreateDirectoryA(root_.c_str(), nullptr));
  }
  void TearDown() override { RemoveTree(root_); }

  // A folder `relative` under the test's folder (parents created), holding a
  // copy of the probe DLL and, when given, a "log.config".
  Module NewModule(const std::string& relative, std::optional<std::string> config) {
    Module module{root_};
    size_t pos = 0;
    while (pos != std::string::npos) {
      // Each pass creates one more level: "a\b" makes root_\a, then root_\a\b. On the last pass
      // next is npos, so substr takes the whole of relative and module.dir ends as the full
      // folder.
      const size_t next = relative.find('\\', pos);
      module.dir = root_ + "\\" + relative.substr(0, next);
      // The result is not checked, since a parent may already exist; a folder that is really
      // missing shows up as a failed copy below.
      CreateDirectoryA(module.dir.c_str(), nullptr);
      pos = next == std::string::npos ? next : next + 1;
    }
    EXPECT_TRUE(CopyFileA(PathBesideExe(kProbeName).c_str(), module.dll().c_str(), FALSE))
        << module.dll();
    // No value leaves the file out, while an empty string writes an empty file; the level test
    // treats the two as different cases.
    if (config) WriteAll(module.dir + "\\log.config", *config);
    return module;
  }

  // Runs the helper process on the module; its process id names the files.
  DWORD Run(const Module& module, std::initializer_list<const char*> actions) {
    std::vector<std::wstring> arguments = {WideFromAnsi(module.dll())};
    // Only text for the failure message; the helper gets its input from arguments, the DLL's path
    // first and the actions after it.
    std::string command = module.dll();
    for (const char* action : actions) {
      arguments.push_back(WideFromAnsi(action));
      command += std::string(" ") + action;
    }
    // Taken before the start, so that a day folder made just before midnight is still accepted
    // when Today() has moved on.
    const std::string before = Today();
    ChildProcess host;
    if (!host.Start(L"diag_host_helper.exe", arguments)) {
      ADD_FAILURE() << "cannot start diag_host_helper.exe";
      return 0;
    }
    EXPECT_TRUE(host.WaitExit(30000));
    // Starts as a failure, so an exit code that cannot be read does not pass for success.
    DWORD exit_code = 1;
    host.GetExitCode(&exit_code);
    EXPECT_EQ(exit_code, 0u) << command;
    // The day folder is the local date at load time.
    const std::vector<std::string> days = List(module.logs());
    // Having no day folder is allowed here, because a module at level 0 writes nothing; tests that
    // need a log find out through Lines.
    if (!days.empty()) {
      EXPECT_EQ(days.size(), 1u);
      EXPECT_TRUE(days[0] == before || days[0] == Today()) << days[0];
    }
    return host.Pid();
  }

  // Uses EXPECT because ASSERT cannot return from a function with a result. A missing file
  // therefore gives both a failure and an empty list, and the caller's comparison fails as well.
  std::vector<Line> Lines(const Module& module, DWORD pid, bool important) {
    const std::string path = module.LogFile(pid, important);
    EXPECT_TRUE(Exists(path)) << path;
    std::vector<Line> lines;
    EXPECT_TRUE(ParseLog(ReadAll(path), &lines)) << path;
    return lines;
  }

  std::string root_;
};

// Lower numbers are more severe, so a configured level lets through itself and everything below:
// LevelLines(3) holds Fault, Error and Warning.
std::vector<Line> LevelLines(int up_to) {
  std::vector<Line> lines;
  for (int level = 1; level <= up_to; ++level) {
    lines.push_back({LevelName(level), "Probe::Levels", "level " + std::to_string(level)});
  }
  return lines;
}

TEST_F(LoadSetupTest, LevelFileDecidesWhatReachesWhichFile) {
  struct Case { const char* name; std::optional<std::string> config; int level; };
  const Case cases[] = {
      {"missing", std::nullopt, 3},
      {"debug", "debug", 5},
      {"upper", "TRACE", 6},
      {"error", "error", 2},
      {"debug_lf", "debug\n", 0},
      {"debug_crlf", "debug\r\n", 0},
      {"unknown", "verbose", 0},
      {"name_then_text", "debug everything", 0},
      {"blank_first", " debug", 0},
      {"empty", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Module module = NewModule(c.name, c.config);
    const DWORD pid = Run(module, {"levels"});
    // Covers both a file naming no level and one with anything around the name, even a single line
    // break.
    if (c.level == 0) {
      // Silent: no folder, no file, no mark, though faults and errors were logged.
      EXPECT_FALSE(Exists(module.logs()));
      EXPECT_FALSE(Exists(module.mark()));
      continue;
    }
    EXPECT_EQ(Lines(module, pid, false), LevelLines(c.level));
    // The important file stops at warning whatever is configured: level 6 gives six detailed lines
    // and three important ones, level 2 gives two in each.
    EXPECT_EQ(Lines(module, pid, true), LevelLines(c.level < 3 ? c.level : 3));
    // The lowest level that gets here is 2, so an error line was logged in each of these cases and
    // must have left the mark.
    EXPECT_TRUE(Exists(module.mark()));
  }
}

TEST_F(LoadSetupTest, EveryLineEndsInOneLineBreak) {
  const Module module = NewModule("m", std::nullopt);
  const DWORD pid = Run(module, {"breaks"});
  // A message that brings its own line break and one that does not must look alike in the file;
  // ParseLog fails on a doubled or missing break.
  const std::vector<Line> expected = {{"Warning", "Probe::Breaks", "with break"},
                                      {"Warning", "Probe::Breaks", "without break"},
                                      {"Warning", "Probe::Breaks", ""}};
  EXPECT_EQ(Lines(module, pid, false), expected);
  EXPECT_EQ(Lines(module, pid, true), expected);
}

TEST_F(LoadSetupTest, ErrorLinesCreateOrTruncateTheMarkFile) {
  {
    SCOPED_TRACE("existing mark file");
    const Module module = NewModule("existing", std::nullopt);
    // The old content tells truncation apart from a mark file that was merely left alone.
    WriteAll(module.mark(), "old content");
    Run(module, {"error"});
    EXPECT_TRUE(Exists(module.mark()));
    // An absent file would also read as empty, which is why existence is checked first.
    EXPECT_EQ(ReadAll(module.mark()), "");
  }
  {
    SCOPED_TRACE("warnings only");
    const Module module = NewModule("warnings", std::nullopt);
    Run(module, {"warning"});
    EXPECT_FALSE(Exists(module.mark()));
  }
  {
    SCOPED_TRACE("no log file open");
    // A file where the log folder should be: no log file can be opened.
    const Module module = NewModule("nologs", std::nullopt);
    // The empty file takes the folder's name, so the folder cannot be created.
    WriteAll(module.logs(), "");
    Run(module, {"error"});
    EXPECT_FALSE(IsFolder(module.logs()));
    // The mark must not depend on a log file being open.
    EXPECT_TRUE(Exists(module.mark()));
  }
}

TEST_F(LoadSetupTest, MarkFileFailureIsReportedBeforeTheErrorLine) {
  const Module module = NewModule("m", std::nullopt);
  // A folder in the mark file's place cannot be created as a file.
  ASSERT_TRUE(CreateDirectoryA(module.mark().c_str(), nullptr));
  const DWORD pid = Run(module, {"error"});
  // Error 5 is access denied, which Windows reports when a file is to be created over an existing
  // folder. Both lines are warning or worse, so they are expected in the important file too.
  const std::vector<Line> expected = {
      {"Warning", "Tracer::MarkSendLog", "Create mark file failed. errorcode[5]"},
      {"Error", "Probe::Error", "failed"}};
  EXPECT_EQ(Lines(module, pid, false), expected);
  EXPECT_EQ(Lines(module, pid, true), expected);
}

TEST_F(LoadSetupTest, WideLineIsWrittenInCodePage936) {
  const Module module = NewModule("m", std::nullopt);
  const DWORD pid = Run(module, {"wide"});
  // 中 in code page 936, and its default character for Thai ko kai.
  const std::vector<Line> expected = {{"Warning", "Probe::Wide", "wide \xd6\xd0?x"}};
  EXPECT_EQ(Lines(module, pid, false), expected);
}

TEST_F(LoadSetupTest, ProcessBannersMarkStartProgramAndEnd) {
  const Module module = NewModule("m", std::nullopt);
  const DWORD pid = Run(module, {"env", "warning"});
  // The hour may have one digit because the banner does not pad it; the other fields have fixed
  // widths.
  const std::string time = "[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{1,2}:[0-9]{2}:[0-9]{2}:[0-9]{3}";
  const std::regex start("---\tV1\\.4\\.6new\t---\t\xb5\xb1\xc7\xb0\xcf\xb5\xcd\xb3\xca\xb1\xbc\xe4:" +
                         time + "\t---");
  const std::regex end("---\t\xb5\xb1\xc7\xb0\xcf\xb5\xcd\xb3\xca\xb1\xbc\xe4:" + time + "\t---");
  for (bool important : {false, true}) {
    SCOPED_TRACE(important ? "important" : "detailed");
    const std::vector<Line> lines = Lines(module, pid, important);
    // Has to stop the test on a mismatch, since lines[0] to lines[3] are read below.
    ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].level, "Warning");
    EXPECT_EQ(lines[0].function, "CProcessEnv::CProcessEnv");
    EXPECT_TRUE(std::regex_match(lines[0].message, start)) << lines[0];
    // The banner names the program of the process, so the helper's path is expected and not that
    // of the DLL that logs it.
    EXPECT_EQ(lines[1], (Line{"Warning", "CProcessEnv::CProcessEnv",
                              "---\texe:" + PathBesideExe("diag_host_helper.exe") + "\t---"}));
    EXPECT_EQ(lines[2], (Line{"Warning", "Probe::Warning", "careful"}));
    // Written by the exit handlers, before the log files are closed.
    EXPECT_EQ(lines[3].level, "Warning");
    EXPECT_EQ(lines[3].function, "CProcessEnv::~CProcessEnv");
    EXPECT_TRUE(std::regex_match(lines[3].message, end)) << lines[3];
  }
}

// Module paths whose log or mark paths exceed 260 characters: nothing is
// cut or overrun; the files that do not fit are simply not made.
TEST_F(LoadSetupTest, PathsTooLongForTheBuffersOpenNothing) {
  for (size_t dll_length : {230u, 245u}) {
    SCOPED_TRACE(dll_length);
    // Pad the folder so that "<folder>\diag_module_helper.dll" has dll_length chars.
    const size_t base = root_.size() + 1 + std::string(kProbeName).size() + 1;
    // Leaves room for the four-character start of relative, "l230" or "l245", and some padding.
    ASSERT_LT(base + 10, dll_length);
    std::string relative = "l" + std::to_string(dll_length);
    while (base + relative.size() < dll_length) {
      // A backslash at index 99, 199 and so on keeps each folder name far below the 255 characters
      // a single name may have.
      relative += (relative.size() % 100 == 99) ? '\\' : 'p';
    }
    // A backslash at the end would leave an empty last folder name; swapping the character keeps
    // the length exact.
    if (relative.back() == '\\') relative.back() = 'p';
    const Module module = NewModule(relative, std::nullopt);
    ASSERT_EQ(module.dll().size(), dll_length);
    // Run also expects exit code 0, so a helper that crashes on a long path fails the test.
    Run(module, {"levels", "error"});
    EXPECT_FALSE(Exists(module.mark()));
    // A day folder may have been made, but no file in it. Without a log folder the list is empty
    // and the loop has nothing to check.
    for (const std::string& day : List(module.logs())) {
      EXPECT_TRUE(List(module.logs() + "\\" + day).empty()) << day;
    }
  }
}

}  // namespace

}  // namespace orv
