#include "stop_signal.h"

namespace orv {

namespace {

// The console handler has no context argument; one instance per process.
HANDLE g_stop_event = nullptr;
HANDLE g_finished_event = nullptr;

}  // namespace

std::wstring StopSignal::EventName(DWORD process_id) {
  return L"orv-state-service-stop-" + std::to_wstring(process_id);
}

StopSignal::~StopSignal() {
  if (handler_installed_) SetConsoleCtrlHandler(&StopSignal::OnConsoleEvent, FALSE);
  g_stop_event = nullptr;
  g_finished_event = nullptr;
}

bool StopSignal::Create() {
  stop_.Reset(CreateEventW(nullptr, TRUE, FALSE, EventName(GetCurrentProcessId()).c_str()));
  finished_.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  if (!stop_.Valid() || !finished_.Valid()) return false;
  g_stop_event = stop_.Get();
  g_finished_event = finished_.Get();
  // A parent that ignores Ctrl-C passes that on to its children; this
  // program is meant to stop on it.
  SetConsoleCtrlHandler(nullptr, FALSE);
  handler_installed_ = SetConsoleCtrlHandler(&StopSignal::OnConsoleEvent, TRUE) != FALSE;
  return true;
}

void StopSignal::Wait() { WaitForSingleObject(stop_.Get(), INFINITE); }

void StopSignal::Finished() { SetEvent(finished_.Get()); }

BOOL WINAPI StopSignal::OnConsoleEvent(DWORD event) {
  if (g_stop_event == nullptr) return FALSE;
  SetEvent(g_stop_event);
  // The process ends when this handler returns from a closing console: give
  // the service time to leave the registries first.
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    WaitForSingleObject(g_finished_event, 5000);
  }
  return TRUE;
}

bool StopSignal::Request(DWORD process_id, DWORD wait_ms) {
  ScopedHandle process(OpenProcess(SYNCHRONIZE, FALSE, process_id));
  ScopedHandle stop(OpenEventW(EVENT_MODIFY_STATE, FALSE, EventName(process_id).c_str()));
  if (!stop.Valid() || !SetEvent(stop.Get())) return false;
  return !process.Valid() || WaitForSingleObject(process.Get(), wait_ms) == WAIT_OBJECT_0;
}

}  // namespace orv
