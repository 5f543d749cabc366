/*
 * Runs orv-state-service.exe as a child process and watches its output through a pipe. Start
 * launches it and waits for whichever comes first: the ready event, the end of the process or the
 * time-out. A reader thread sets that event and goes on emptying the pipe until the child's end of
 * it closes. Stop ends the process first and joins the thread afterwards, because the thread
 * finishes only when the pipe does.
 */
#include "service_process.h"

#include <string>

#include "base/module_path.h"

namespace orv {

namespace {

bool Launch(const std::wstring& arguments, HANDLE output, ScopedHandle* process, DWORD* pid) {
  const std::wstring path = PathBesideExe(L"orv-state-service.exe");
  // The quotes keep a folder name with spaces in one argument. CreateProcessW may write into this
  // buffer, so it cannot be a constant.
  std::wstring command = L"\"" + path + L"\" " + arguments;
  STARTUPINFOW startup = {};
  startup.cb = sizeof(startup);
  if (output) {
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = output;
    startup.hStdError = output;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  }
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(path.c_str(), &command[0], nullptr, nullptr, output != nullptr, 0, nullptr,
                      nullptr, &startup, &info)) {
    return false;
  }
  process->Reset(info.hProcess);
  CloseHandle(info.hThread);
  if (pid) *pid = info.dwProcessId;
  return true;
}

}  // namespace

ServiceProcess::~ServiceProcess() { Stop(); }

bool ServiceProcess::Start(DWORD timeout_ms, std::string* error) {
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) {
    *error = "cannot create a pipe";
    return false;
  }
  output_.Reset(read);
  ScopedHandle write_end(write);
  // The child inherits the write end alone; the read end stays with this process.
  SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
  // Manual reset, so the event stays set once a ready line was seen. It has to exist before the
  // reader thread starts.
  ready_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!Launch(L"", write, &process_, &pid_)) {
    *error = "cannot start orv-state-service.exe beside the benchmark (error " +
             std::to_string(GetLastError()) + ")";
    return false;
  }
  // With a copy left open here, ReadFile would never report the end of the pipe and the join in
  // Stop would hang.
  write_end.Reset();  // the child holds the only write end now
  reader_ = std::thread(&ServiceProcess::ReadOutput, this);
  HANDLE waits[2] = {ready_.Get(), process_.Get()};
  const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, timeout_ms);
  if (woke != WAIT_OBJECT_0) {
    *error = woke == WAIT_OBJECT_0 + 1 ? "orv-state-service.exe ended before it was ready"
                                       : "orv-state-service.exe printed no ready line in time";
    Stop();
    return false;
  }
  return true;
}

void ServiceProcess::ReadOutput() {
  std::string line;
  char buffer[512];
  DWORD got = 0;
  while (ReadFile(output_.Get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) {
    for (DWORD i = 0; i < got; ++i) {
      if (buffer[i] != '\n') {
        // A line may arrive split over several reads, so it is gathered here; past 4096 characters
        // the rest is dropped up to the newline.
        if (line.size() < 4096) line += buffer[i];
        continue;
      }
      if (line.find("ready") != std::string::npos) SetEvent(ready_.Get());
      line.clear();
    }
  }
}

void ServiceProcess::Stop() {
  if (process_) {
    if (WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT) {
      // The stop request's own report would only clutter the figures.
      SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
      ScopedHandle quiet(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     &inherit, OPEN_EXISTING, 0, nullptr));
      ScopedHandle stopper;
      // The open process handle keeps the ID from being given to another process, so the request
      // reaches this child.
      if (Launch(L"--stop " + std::to_wstring(pid_), quiet.Get(), &stopper, nullptr))
        WaitForSingleObject(stopper.Get(), 10000);
      if (WaitForSingleObject(process_.Get(), 10000) == WAIT_TIMEOUT) {
        TerminateProcess(process_.Get(), 1);
        WaitForSingleObject(process_.Get(), 5000);
      }
    }
    process_.Reset();
  }
  // Joined before output_ is closed, since the thread reads from that handle.
  if (reader_.joinable()) reader_.join();  // the pipe closed with the process
  output_.Reset();
}

}  // namespace orv
