/*
 * Launches a helper program and exchanges text with it line by line over pipes. Start fills the
 * process handle and our pipe ends, and the other methods work on these. Command pairs one written
 * line with one line read back, so the helper has to answer each command with exactly one line to
 * keep the two in step.
 */
#include "testsupport/child_process.h"

namespace orv {

std::wstring ChildProcess::BesideThisExe(const wchar_t* name) {
  wchar_t path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  const std::wstring self(path, length);
  // The cut falls just behind the last separator: for "C:\t\a.exe" it is found at 4, so the first
  // 5 characters, "C:\t\", stay in front of the name.
  return self.substr(0, self.find_last_of(L"\\/") + 1) + name;
}

std::wstring ChildProcess::ProgramPath(const wchar_t* exe) {
  // Testing exe[0] first keeps an empty name from being read past its terminator.
  const bool full = (exe[0] != L'\0' && exe[1] == L':') || (exe[0] == L'\\' && exe[1] == L'\\');
  return full ? std::wstring(exe) : BesideThisExe(exe);
}

bool ChildProcess::Start(const wchar_t* exe, const std::wstring& arguments, InputMode input,
                         DWORD output_buffer, DWORD creation_flags) {
  const std::wstring path = ProgramPath(exe);
  std::wstring command = L"\"" + path + L"\" " + arguments;

  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  ScopedHandle child_in, child_out;
  if (input == kPipeInput) {
    HANDLE theirs = nullptr, ours = nullptr;
    if (!CreatePipe(&theirs, &ours, &inherit, 0)) return false;
    child_in.Reset(theirs);
    to_child_.Reset(ours);
    // Both ends were created inheritable. If the child also got this write end, it would never see
    // its input end when we close ours.
    SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);
  }
  HANDLE ours = nullptr, theirs = nullptr;
  if (!CreatePipe(&ours, &theirs, &inherit, output_buffer)) return false;
  child_out.Reset(theirs);
  from_child_.Reset(ours);
  SetHandleInformation(ours, HANDLE_FLAG_INHERIT, 0);

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input == kPipeInput ? child_in.Get() : GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = child_out.Get();
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info = {};
  // CreateProcessW may write into the command line, so it gets the string's own buffer and not a
  // constant. Inheritance must be on for the child to receive the pipe ends.
  if (!CreateProcessW(path.c_str(), &command[0], nullptr, nullptr, TRUE, creation_flags, nullptr,
                      nullptr, &startup, &info)) {
    return false;
  }
  process_.Reset(info.hProcess);
  ScopedHandle thread(info.hThread);
  pid_ = info.dwProcessId;
  return true;
}

// Reads one byte at a time so that nothing behind the line break is taken from the pipe; the next
// call, or a reader on Output(), starts exactly at the following line.
std::string ChildProcess::ReadLine() {
  std::string line;
  char c = 0;
  DWORD got = 0;
  while (ReadFile(from_child_.Get(), &c, 1, &got, nullptr) && got == 1 && c != '\n') line += c;
  return line;
}

std::string ChildProcess::Command(const std::string& command) {
  const std::string line = command + "\n";
  DWORD written = 0;
  if (!WriteFile(to_child_.Get(), line.data(), static_cast<DWORD>(line.size()), &written,
                 nullptr)) {
    return std::string();
  }
  return ReadLine();
}

bool ChildProcess::WaitExit(DWORD wait_ms) {
  return WaitForSingleObject(process_.Get(), wait_ms) == WAIT_OBJECT_0;
}

bool ChildProcess::Terminate(UINT code, DWORD wait_ms) {
  // TerminateProcess only begins the ending, so the result comes from the wait. It also fails for
  // a process that has already ended, where the wait still gives true.
  TerminateProcess(process_.Get(), code);
  return WaitExit(wait_ms);
}

void ChildProcess::QuitOrTerminate(const std::string& quit_command, DWORD wait_ms) {
  if (!StillRunning()) return;
  // This also reads the answer, so wait_ms counts only from the moment a line has come or the
  // output has ended.
  Command(quit_command);
  if (!WaitExit(wait_ms)) TerminateProcess(process_.Get(), 1);
}

}  // namespace orv
