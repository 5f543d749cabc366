// Test support: runs orvctl.exe (beside the test program, or another build's
// by its full path) with a UTF-8 command line and captures its exit code,
// output and errors; and puts a copy of orvctl into a folder of its own,
// where a test chooses what lies beside it (the DLL, log.config). Test-only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "base/module_path.h"
#include "base/scoped_handle.h"
#include "support/child_process.h"

namespace orv {

struct ToolRun {
  int code = -1;
  std::string out;
  std::string err;
};

// Everything until the writer closes, line ends as "\n" (the console
// program writes text mode, so "\r\n").
inline std::string ReadAllLines(HANDLE pipe) {
  std::string text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(pipe, buffer, sizeof(buffer), &got, nullptr) && got > 0) text.append(buffer, got);
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
  }
  return lines;
}

inline std::wstring WideFromUtf8(const std::string& text) {
  if (text.empty()) return L"";
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
  std::wstring wide(length, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], length);
  return wide;
}

// `arguments` is the command line after the program name as a user types
// it, UTF-8: orvctl's own parsing of it is under test.
inline ToolRun RunOrvctl(const std::string& arguments,
                         const std::wstring& program = L"orvctl.exe") {
  ToolRun run;
  ChildProcess tool;
  // Errors are a line or two: the error pipe's buffer holds them while the
  // output is read to its end.
  if (!tool.StartWithCommandLine(program.c_str(), WideFromUtf8(arguments),
                                 ChildProcess::kPipeOutput | ChildProcess::kPipeError, 1 << 16)) {
    return run;
  }
  run.out = ReadAllLines(tool.Output());
  run.err = ReadAllLines(tool.Error());
  tool.WaitExit(60000);
  DWORD code = 0;
  tool.GetExitCode(&code);
  run.code = static_cast<int>(code);
  return run;
}

// A copy of orvctl.exe in a new temporary folder, removed with everything in
// it (the DLL's logs too) when the object goes.
class OrvctlCopy {
 public:
  OrvctlCopy() {
    wchar_t temp[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    folder_ = std::wstring(temp, length) + L"orvctl-copy-" + std::to_wstring(GetCurrentProcessId()) +
              L"-" + std::to_wstring(GetTickCount()) + L"\\";
    ok_ = CreateDirectoryW(folder_.c_str(), nullptr) &&
          CopyFileW(PathBesideExe(std::wstring(L"orvctl.exe")).c_str(), Exe().c_str(), FALSE);
  }
  ~OrvctlCopy() { RemoveTree(folder_); }
  OrvctlCopy(const OrvctlCopy&) = delete;
  OrvctlCopy& operator=(const OrvctlCopy&) = delete;

  bool Ok() const { return ok_; }
  const std::wstring& Folder() const { return folder_; }
  std::wstring Exe() const { return folder_ + L"orvctl.exe"; }

  // Copies `from` (a full path) into the folder as `name`.
  bool Put(const std::wstring& from, const wchar_t* name) {
    return CopyFileW(from.c_str(), (folder_ + name).c_str(), FALSE) != 0;
  }
  // Writes `bytes` into the folder as `name`.
  bool Write(const wchar_t* name, const std::string& bytes) {
    ScopedHandle file(CreateFileW((folder_ + name).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    return file.Valid() &&
           WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                     nullptr) &&
           written == bytes.size();
  }
  ToolRun Run(const std::string& arguments) const { return RunOrvctl(arguments, Exe()); }

 private:
  static void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(folder + name + L"\\");
        } else {
          DeleteFileW((folder + name).c_str());
        }
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
  }

  std::wstring folder_;
  bool ok_ = false;
};

}  // namespace orv
