// Test support: runs orvctl.exe (beside the test program, or another build's
// by its full path) with UTF-8 arguments and captures its exit code, output
// and errors. Test-only.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "process/scoped_handle.h"
#include "registry/test_helper_process.h"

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

// `arguments` is the command line after the program name, UTF-8.
inline ToolRun RunOrvctl(const std::string& arguments,
                         const std::wstring& path = TestHelperProcess::BesideThisExe(L"orvctl.exe")) {
  ToolRun run;
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE out_read = nullptr, out_write = nullptr, err_read = nullptr, err_write = nullptr;
  if (!CreatePipe(&out_read, &out_write, &inherit, 0)) return run;
  ScopedHandle out_r(out_read), out_w(out_write);
  if (!CreatePipe(&err_read, &err_write, &inherit, 1 << 16)) return run;
  ScopedHandle err_r(err_read), err_w(err_write);
  SetHandleInformation(out_read, HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);

  std::wstring command = L"\"" + path + L"\" " + WideFromUtf8(arguments);
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = out_write;
  startup.hStdError = err_write;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(path.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &info)) {
    return run;
  }
  ScopedHandle process(info.hProcess);
  CloseHandle(info.hThread);
  out_w.Reset();
  err_w.Reset();
  // Errors are a line or two: the pipe's buffer holds them while the output
  // is read to its end.
  run.out = ReadAllLines(out_read);
  run.err = ReadAllLines(err_read);
  WaitForSingleObject(process.Get(), 60000);
  DWORD code = 0;
  GetExitCodeProcess(process.Get(), &code);
  run.code = static_cast<int>(code);
  return run;
}

}  // namespace orv
