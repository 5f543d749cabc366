// Test support: runs orvctl.exe, or another console program (beside the test
// program, or by its full path), with a UTF-8 command line and captures its
// exit code, output and errors; and puts a copy of orvctl into a folder of its
// own, where a test chooses what lies beside it (the DLL, log.config).
// Test-only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/program_copy.h"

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

// Runs `program` (a name beside the test program, or a full path) with
// `arguments`, the command line after the program name as a user types it,
// UTF-8, and waits up to 60 s for it.
inline ToolRun RunProgram(const std::wstring& program, const std::string& arguments) {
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

// orvctl's own parsing of `arguments` is under test: they go as they stand.
inline ToolRun RunOrvctl(const std::string& arguments,
                         const std::wstring& program = L"orvctl.exe") {
  return RunProgram(program, arguments);
}

// A copy of orvctl.exe in a new temporary folder, removed with everything in
// it (the DLL's logs too) when the object goes.
class OrvctlCopy : public ProgramCopy {
 public:
  OrvctlCopy() : ProgramCopy(L"orvctl.exe", L"orvctl-copy-") {}

  ToolRun Run(const std::string& arguments) const { return RunOrvctl(arguments, Exe()); }
};

}  // namespace orv
