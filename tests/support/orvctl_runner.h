// Test support: runs orvctl.exe (beside the test program, or another build's
// by its full path) with a UTF-8 command line and captures its exit code,
// output and errors. Test-only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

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

}  // namespace orv
