#include "transport/msgwnd/message_wnd_receiver.h"

#include <objbase.h>
#include <process.h>

#include <cwchar>
#include <new>

#include "base/address_bits.h"
#include "channel/message_receive_data.h"
#include "channel/message_timer.h"
#include "diag/tracer.h"

namespace orv {

namespace {

// "MAROORV-PROCNETLIB-<guid>-<pid>-<tid>-<ms>": only has to be unique; nobody
// looks the window up by name.
void BuildWindowName(wchar_t* name, size_t size) {
  GUID guid = {};
  CoCreateGuid(&guid);
  _snwprintf(name, size - 1,
             L"MAROORV-PROCNETLIB-%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X-%08X-%08X-%08X",
             (unsigned)guid.Data1, guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1],
             guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5], guid.Data4[6],
             guid.Data4[7], (unsigned)GetCurrentProcessId(), (unsigned)GetCurrentThreadId(),
             (unsigned)GetTickCount());
  name[size - 1] = L'\0';
}

}  // namespace

CMessageWndReceiver::~CMessageWndReceiver() {
  // A thread left running would go on using this object.
  if (thread_) Stop();
}

bool CMessageWndReceiver::Start() {
  ORV_TRACE_SCOPE("CMessageWndReceiver::Start");
  if (thread_) {
    // A receiver thread from an earlier Start that is still running keeps its
    // window: a second thread would orphan it.
    if (WaitForSingleObject(thread_.Get(), 0) == WAIT_TIMEOUT) return window_.load() != nullptr;
    thread_.Reset();
  }
  start_event_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  // _beginthreadex rather than _beginthread: its handle stays valid until
  // closed, so the priority call and Stop's wait cannot hit a reused handle.
  uintptr_t thread = _beginthreadex(nullptr, 0, &CMessageWndReceiver::ServiceProc, this, 0,
                                    &thread_id_);
  if (thread == 0) {
    ORV_LOG(kTraceError, "[!P-MWR-S!] _beginthread failed,code = %d", (int)GetLastError());
    return false;
  }
  thread_.Reset(reinterpret_cast<HANDLE>(thread));
  SetThreadPriority(thread_.Get(), THREAD_PRIORITY_HIGHEST);
  if (WaitForSingleObject(start_event_.Get(), 3000) != WAIT_OBJECT_0) {
    ORV_LOG(kTraceWarning, "[!P-MWR-S!] wait start event time out,%08x",
            AddressBits(window_.load()));
    return false;
  }
  return window_.load() != nullptr;
}

void CMessageWndReceiver::Stop() {
  ORV_TRACE_SCOPE("CMessageWndReceiver::Stop");
  HWND window = window_.load();
  if (window != nullptr) {
    stop_event_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    // If the window was closed by someone else, its thread's queue still
    // takes the quit message.
    if (!::PostMessageW(window, WM_QUIT, 0, 0)) PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
    // The thread's end counts too: it may have left its loop on its own.
    HANDLE waits[2] = {stop_event_.Get(), thread_.Get()};
    WaitForMultipleObjects(thread_ ? 2 : 1, waits, FALSE, INFINITE);
  }
  // The stop event says the window is gone; the thread's end says it has left
  // this object's code too (a thread without a window ends at once).
  if (thread_) {
    WaitForSingleObject(thread_.Get(), INFINITE);
    thread_.Reset();
    DeleteAllPending();  // events queued behind the quit message
  }
}

bool CMessageWndReceiver::StartTimer(uint32_t id, uint32_t milliseconds) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::StartTimer");
  HWND window = window_.load();
  if (window == nullptr) return false;
  return SetTimer(window, id + kTimerIdBase, milliseconds, nullptr) != 0;
}

void CMessageWndReceiver::StopTimer(uint32_t id) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::StopTimer");
  HWND window = window_.load();
  if (window != nullptr) KillTimer(window, id + kTimerIdBase);
}

bool CMessageWndReceiver::AddListenPort(uint32_t port) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::AddListenPort");
  HWND window = window_.load();
  if (window == nullptr) {
    // No window answers: that is a refusal, not the handler's 0.
    ORV_LOG(kTraceWarning, "[!IPC-MWR-OALP!] Invalid Data,%08x,%08x", port, 0u);
    return false;
  }
  return ::SendMessageW(window, WM_MWR_ADDLISTENPORT, port, 0) == 0;
}

bool CMessageWndReceiver::RemoveListenPort(uint32_t port) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::RemoveListenPort");
  HWND window = window_.load();
  if (window == nullptr) {
    ORV_LOG(kTraceWarning, "[!IPC-MWR-ORLP!] Invalid Data,%08x,%08x", port, 0u);
    return false;
  }
  return ::SendMessageW(window, WM_MWR_REMOVELISTENPORT, port, 0) == 0;
}

int CMessageWndReceiver::SendMessageW(MessageBase* event) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::SendMessageW");
  if (event == nullptr) return 0;
  {
    std::lock_guard<std::mutex> guard(pending_lock_);
    pending_.insert(event);
  }
  LRESULT result = 0;
  HWND window = window_.load();
  if (window != nullptr)
    result = ::SendMessageW(window, WM_MWR_DISPATCH, reinterpret_cast<WPARAM>(event), 0);
  // Still pending after the send: nobody took it, so it is still ours.
  if (TakePending(event)) delete event;
  return static_cast<int>(result);
}

void CMessageWndReceiver::PostMessageW(MessageBase* event) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::PostMessageW");
  if (event == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(pending_lock_);
    pending_.insert(event);
  }
  HWND window = window_.load();
  if (window != nullptr &&
      ::PostMessageW(window, WM_MWR_DISPATCH, reinterpret_cast<WPARAM>(event), 0))
    return;
  if (TakePending(event)) delete event;
}

int CMessageWndReceiver::OnReceiveMessage(MessageBase* event) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::OnReceiveMessage");
  ORV_LOG(kTraceWarning, "[!IPC-MWR-ORM!] Not impl");
  delete event;
  return 0;
}

unsigned __stdcall CMessageWndReceiver::ServiceProc(void* arg) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::ServiceProc");
  auto* self = static_cast<CMessageWndReceiver*>(arg);
  wchar_t name[260];
  BuildWindowName(name, 260);
  ScopedWindow window(CreateWindowExW(0, L"Message", name, 0, 0, 0, 0, 0, HWND_MESSAGE,
                                      nullptr, nullptr, nullptr));
  if (!window) {
    ORV_LOG(kTraceWarning, "[!P-MWR-SP!] CreateWindow failed,code = %d", (int)GetLastError());
    return 0;  // Start times out
  }
  self->window_.store(window.Get());
  SetWindowLongPtrW(window.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  self->previous_proc_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      window.Get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CMessageWndReceiver::MessageProc)));
  SetEvent(self->start_event_.Get());

  MSG msg;
  for (;;) {
    BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) break;  // WM_QUIT (or no queue at all)
    // A timer message with a callback address would make the system call that
    // address; this window's timers have none, so such a message is forged.
    if (msg.message == WM_TIMER && msg.lParam != 0) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }

  SetWindowLongPtrW(window.Get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(self->previous_proc_));
  SetWindowLongPtrW(window.Get(), GWLP_USERDATA, 0);
  window.Reset();
  self->window_.store(nullptr);
  SetEvent(self->stop_event_.Get());
  return 0;
}

LRESULT CALLBACK CMessageWndReceiver::MessageProc(HWND window, UINT message, WPARAM wparam,
                                                  LPARAM lparam) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::MessageProc");
  auto* self = reinterpret_cast<CMessageWndReceiver*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case WM_COPYDATA:
      return self->OnReceiveCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lparam));
    case WM_TIMER:
      if (wparam < kTimerIdBase) return self->OnInternalTimer(wparam);
      return self->OnReceiveMessage(new (std::nothrow) MessageTimer(
          static_cast<uint32_t>(wparam - kTimerIdBase)));
    case WM_MWR_DISPATCH:
      return self->OnDispatch(wparam);
    case WM_MWR_ADDLISTENPORT:
      return self->OnAddListenPort(static_cast<uint32_t>(wparam));
    case WM_MWR_REMOVELISTENPORT:
      return self->OnRemoveListenPort(static_cast<uint32_t>(wparam));
    default:
      return CallWindowProcW(self->previous_proc_, window, message, wparam, lparam);
  }
}

LRESULT CMessageWndReceiver::OnAddListenPort(uint32_t port) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::OnAddListenPort");
  if (port != Port()) {
    ORV_LOG(kTraceWarning, "[!IPC-MWR-OALP!] Invalid Data,%08x,%08x", port, Port());
    return -1;
  }
  listening_ = 1;
  return 0;
}

LRESULT CMessageWndReceiver::OnRemoveListenPort(uint32_t port) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::OnRemoveListenPort");
  if (port != Port()) {
    ORV_LOG(kTraceWarning, "[!IPC-MWR-ORLP!] Invalid Data,%08x,%08x", port, Port());
    return -1;
  }
  listening_ = 0;
  return 0;
}

LRESULT CMessageWndReceiver::OnInternalTimer(UINT_PTR id) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::OnInternalTimer");
  return 0;
}

LRESULT CMessageWndReceiver::OnReceiveCopyData(const COPYDATASTRUCT* record) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::OnReceiveCopyData");
  if (!listening_) {
    ORV_LOG(kTraceWarning, "[!IPC-MWR-ORCD!] Not Star");
    return 0;
  }
  // A size without data (possible from a sender in this process) is refused
  // like an oversized one: there is nothing to copy from.
  if (record == nullptr || record->cbData >= kMaxFrameSize ||
      (record->cbData != 0 && record->lpData == nullptr)) {
    ORV_LOG(kTraceWarning, "[!IPC-MWR-ORCD!] Invalid data,%08x,%u", AddressBits(record),
            record ? (unsigned)record->cbData : 0u);
    return -1;
  }
  return OnReceiveMessage(new (std::nothrow) MessageReceiveData(
      Port(), record->lpData, static_cast<uint32_t>(record->cbData)));
}

LRESULT CMessageWndReceiver::OnDispatch(WPARAM wparam) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::OnDispatch");
  auto* event = reinterpret_cast<MessageBase*>(wparam);
  if (!TakePending(event)) {
    ORV_LOG(kTraceWarning, "[!IPC-MWR-MP!] Invalid Data,%08x", AddressBits(event));
    return 0;
  }
  return OnReceiveMessage(event);
}

bool CMessageWndReceiver::TakePending(MessageBase* event) {
  std::lock_guard<std::mutex> guard(pending_lock_);
  return pending_.erase(event) != 0;
}

void CMessageWndReceiver::DeleteAllPending() {
  std::unordered_set<MessageBase*> left;
  {
    std::lock_guard<std::mutex> guard(pending_lock_);
    left.swap(pending_);
  }
  for (MessageBase* event : left) delete event;
}

}  // namespace orv
