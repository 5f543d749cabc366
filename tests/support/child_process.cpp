#include "support/child_process.h"

#include "base/command_line.h"
#include "base/module_path.h"

namespace orv {

namespace {

// A pipe whose end `theirs` the child inherits and whose end `ours` it does not.
bool MakePipe(bool to_child, DWORD buffer, ScopedHandle* theirs, ScopedHandle* ours) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, buffer)) return false;
  theirs->Reset(to_child ? read : write);
  ours->Reset(to_child ? write : read);
  SetHandleInformation(ours->Get(), HANDLE_FLAG_INHERIT, 0);
  return true;
}

}  // namespace

std::wstring WideFromAnsi(const std::string& text) {
  const int units = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (units <= 1) return std::wstring();
  std::wstring wide(static_cast<size_t>(units), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], units);
  wide.resize(static_cast<size_t>(units) - 1);
  return wide;
}

std::wstring ChildProcess::ProgramPath(const wchar_t* exe) {
  const bool full = (exe[0] != L'\0' && exe[1] == L':') || (exe[0] == L'\\' && exe[1] == L'\\');
  return full ? std::wstring(exe) : PathBesideExe(exe);
}

bool ChildProcess::Start(const wchar_t* exe, const std::vector<std::wstring>& arguments,
                         unsigned pipes, DWORD pipe_buffer, DWORD creation_flags) {
  const std::wstring path = ProgramPath(exe);
  return Launch(path, BuildCommandLine(path, arguments), pipes, pipe_buffer, creation_flags);
}

bool ChildProcess::StartWithCommandLine(const wchar_t* exe, const std::wstring& command_tail,
                                        unsigned pipes, DWORD pipe_buffer,
                                        DWORD creation_flags) {
  const std::wstring path = ProgramPath(exe);
  return Launch(path, BuildCommandLine(path, {}) + L" " + command_tail, pipes, pipe_buffer,
                creation_flags);
}

bool ChildProcess::Launch(const std::wstring& path, std::wstring command_line, unsigned pipes,
                          DWORD pipe_buffer, DWORD creation_flags) {
  ScopedHandle child_in, child_out, child_error;
  if ((pipes & kPipeInput) && !MakePipe(true, 0, &child_in, &to_child_)) return false;
  if ((pipes & kPipeOutput) && !MakePipe(false, pipe_buffer, &child_out, &from_child_))
    return false;
  if ((pipes & kPipeError) && !MakePipe(false, pipe_buffer, &child_error, &error_from_child_))
    return false;

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  if (pipes != kNoPipes) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_in.Valid() ? child_in.Get() : GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = child_out.Valid() ? child_out.Get() : GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = child_error.Valid() ? child_error.Get() : GetStdHandle(STD_ERROR_HANDLE);
  }
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(path.c_str(), &command_line[0], nullptr, nullptr, pipes != kNoPipes,
                      creation_flags, nullptr, nullptr, &startup, &info)) {
    return false;
  }
  process_.Reset(info.hProcess);
  // Kept only to resume it: a thread handle would keep the process object,
  // and with it its id, after it ended.
  ScopedHandle thread(info.hThread);
  if (creation_flags & CREATE_SUSPENDED) thread_ = std::move(thread);
  pid_ = info.dwProcessId;
  return true;
}

int ChildProcess::Run(const wchar_t* exe, const std::vector<std::wstring>& arguments,
                      DWORD wait_ms) {
  ChildProcess child;
  if (!child.Start(exe, arguments)) return -1;
  const int code = child.ExitCodeAfter(wait_ms);
  if (code == -1) child.Terminate(9, 5000);
  return code;
}

std::string ChildProcess::ReadLine() {
  std::string line;
  char c = 0;
  DWORD got = 0;
  while (ReadFile(from_child_.Get(), &c, 1, &got, nullptr) && got == 1 && c != '\n') line += c;
  return line;
}

bool ChildProcess::WriteLine(const std::string& line) {
  const std::string text = line + "\n";
  DWORD written = 0;
  return WriteFile(to_child_.Get(), text.data(), static_cast<DWORD>(text.size()), &written,
                   nullptr) != 0;
}

std::string ChildProcess::Command(const std::string& command) {
  return WriteLine(command) ? ReadLine() : std::string();
}

bool ChildProcess::WaitExit(DWORD wait_ms) {
  return WaitForSingleObject(process_.Get(), wait_ms) == WAIT_OBJECT_0;
}

int ChildProcess::ExitCodeAfter(DWORD wait_ms) {
  DWORD code = 0;
  if (!WaitExit(wait_ms) || !GetExitCode(&code)) return -1;
  return static_cast<int>(code);
}

bool ChildProcess::Terminate(UINT code, DWORD wait_ms) {
  TerminateProcess(process_.Get(), code);
  return WaitExit(wait_ms);
}

void ChildProcess::QuitOrTerminate(const std::string& quit_command, DWORD wait_ms) {
  if (!StillRunning()) return;
  Command(quit_command);
  if (!WaitExit(wait_ms)) TerminateProcess(process_.Get(), 1);
}

}  // namespace orv
