#include "transport/receiver_window_thread.h"

#include <objbase.h>
#include <process.h>

#include <cwchar>
#include <new>
#include <optional>

#include "base/kernel_object_names.h"
#include "channel/message_timer.h"
#include "diag/tracer.h"

namespace orv {

static_assert(window_message::kQuit == WM_QUIT && window_message::kCopyData == WM_COPYDATA &&
                  window_message::kTimer == WM_TIMER,
              "the platform-free checks use the Win32 message numbers");

namespace {

// A scope trace under a name the owner chose, or none.
class OptionalScope {
 public:
  OptionalScope(const char* file, const char* name, int line) {
    if (name != nullptr) tracer_.emplace(file, name, line);
  }

 private:
  std::optional<FunctionTracer> tracer_;
};

// "MAROORV-PROCNETLIB-<guid>-<pid>-<tid>-<ms>": only has to be unique; nobody
// looks the window up by name.
void BuildWindowName(wchar_t* name, size_t size) {
  GUID guid = {};
  CoCreateGuid(&guid);
  _snwprintf(name, size - 1,
             L"%ls-%08X%04X%04X%02X%02X%02X%02X%02X%02X%02X%02X-%08X-%08X-%08X",
             kReceiverWindowNamePrefix, (unsigned)guid.Data1, guid.Data2, guid.Data3,
             guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4],
             guid.Data4[5], guid.Data4[6], guid.Data4[7], (unsigned)GetCurrentProcessId(),
             (unsigned)GetCurrentThreadId(), (unsigned)GetTickCount());
  name[size - 1] = L'\0';
}

}  // namespace

ReceiverWindowThread::ReceiverWindowThread(Delegate* delegate, const Options& options)
    : delegate_(delegate), options_(options) {}

ReceiverWindowThread::~ReceiverWindowThread() { Join(); }

ReceiverWindowThread::StartResult ReceiverWindowThread::Start(DWORD* error) {
  if (thread_) {
    // A thread from an earlier Start still runs its window: a second thread
    // would orphan it.
    if (WaitForSingleObject(thread_.Get(), 0) == WAIT_TIMEOUT) {
      return window_.load() != nullptr && !quit_requested_.load() ? StartResult::kStarted
                                                                  : StartResult::kNoWindow;
    }
    thread_.Reset();
  }
  start_event_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  quit_requested_ = false;
  // _beginthreadex rather than _beginthread: its handle stays valid until
  // closed, so the priority call and the joins cannot hit a reused handle.
  const uintptr_t thread =
      _beginthreadex(nullptr, 0, &ReceiverWindowThread::ThreadMain, this, 0, &thread_id_);
  if (thread == 0) {
    *error = GetLastError();
    return StartResult::kThreadFailed;
  }
  thread_.Reset(reinterpret_cast<HANDLE>(thread));
  SetThreadPriority(thread_.Get(), THREAD_PRIORITY_HIGHEST);
  const HANDLE waits[2] = {start_event_.Get(), thread_.Get()};
  const DWORD wait = WaitForMultipleObjects(options_.start_ends_with_thread ? 2 : 1, waits,
                                            FALSE, options_.start_timeout_ms);
  if (wait == WAIT_OBJECT_0) {
    return window_.load() != nullptr ? StartResult::kStarted : StartResult::kNoWindow;
  }
  if (wait == WAIT_TIMEOUT) {
    // It may come up later; it must not stay. (Its queue may not exist yet,
    // so the flag, not the quit message, is what it will find.)
    RequestQuit();
    return StartResult::kTimedOut;
  }
  return StartResult::kNoWindow;
}

void ReceiverWindowThread::Stop() {
  // With no thread there is no window to post to: a quit message for a null
  // window would land in the caller's own queue.
  if (!thread_) return;
  RequestQuit();
  Join();
}

void ReceiverWindowThread::RequestQuit() {
  quit_requested_ = true;
  // If the window was closed by someone else, or is not there yet, the
  // thread's queue still takes the quit message.
  const HWND window = window_.load();
  if (window == nullptr || !::PostMessageW(window, WM_QUIT, 0, 0)) {
    PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
  }
}

void ReceiverWindowThread::Join() {
  if (!thread_) return;
  if (WaitForSingleObject(thread_.Get(), 0) == WAIT_TIMEOUT) {
    // After Stop the quit is on its way already; a second one would be one
    // more request for nothing.
    if (!quit_requested_.load()) RequestQuit();
    WaitForSingleObject(thread_.Get(), INFINITE);
  }
  thread_.Reset();
  DeletePending();  // events queued behind the quit message
}

bool ReceiverWindowThread::StartTimer(uint32_t id, uint32_t milliseconds) {
  const HWND window = window_.load();
  if (window == nullptr) return false;
  return SetTimer(window, id + kTimerIdBase, milliseconds, nullptr) != 0;
}

void ReceiverWindowThread::StopTimer(uint32_t id) {
  const HWND window = window_.load();
  if (window != nullptr) KillTimer(window, id + kTimerIdBase);
}

bool ReceiverWindowThread::SendListenRequest(UINT message, uint32_t port, LRESULT* result) {
  const HWND window = window_.load();
  if (window == nullptr) return false;
  // The request's address names it to the receiver thread; it counts only
  // while this call waits.
  const PendingHandovers::ListenRequest request = {message, port};
  pending_.AddListenRequest(&request);
  *result = ::SendMessageW(window, message, port, reinterpret_cast<LPARAM>(&request));
  pending_.RemoveListenRequest(&request);
  return true;
}

int ReceiverWindowThread::SendEvent(MessageBase* event) {
  if (event == nullptr) return 0;
  bool taken = false;
  pending_.AddSent(event, &taken);
  LRESULT result = 0;
  const HWND window = window_.load();
  if (window != nullptr) {
    result = ::SendMessageW(window, kDispatchMessage, reinterpret_cast<WPARAM>(event), 0);
  }
  if (pending_.Reclaim(event, taken)) delete event;  // nobody took it
  return static_cast<int>(result);
}

void ReceiverWindowThread::PostEvent(MessageBase* event) {
  if (event == nullptr) return;
  pending_.AddPosted(event);
  const HWND window = window_.load();
  if (window != nullptr &&
      ::PostMessageW(window, kDispatchMessage, reinterpret_cast<WPARAM>(event), 0)) {
    return;
  }
  if (pending_.Take(event)) delete event;
}

void ReceiverWindowThread::DeletePending() {
  for (MessageBase* event : pending_.TakeAll()) delete event;
}

unsigned __stdcall ReceiverWindowThread::ThreadMain(void* arg) {
  auto* self = static_cast<ReceiverWindowThread*>(arg);
  OptionalScope scope(__FILE__, self->options_.thread_scope, __LINE__);
  wchar_t name[260];
  if (self->options_.unique_window_name) BuildWindowName(name, 260);
  ScopedWindow window(CreateWindowExW(0, L"Message",
                                      self->options_.unique_window_name ? name : nullptr, 0, 0,
                                      0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr));
  if (!window) {
    self->delegate_->OnWindowCreateFailed(GetLastError());
    return 0;  // Start times out, or sees the thread end
  }
  SetWindowLongPtrW(window.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  self->class_procedure_ = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      window.Get(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ReceiverWindowThread::WindowProc)));
  self->running_thread_ = GetCurrentThreadId();
  self->window_ = window.Get();
  SetEvent(self->start_event_.Get());

  // Start may have given up on this thread, or Stop been called, before it got
  // here: the window is published first, so either the flag is seen here or
  // the quit message reaches the window.
  if (!self->quit_requested_.load()) self->RunLoop();

  self->running_thread_ = 0;
  if (self->options_.keep_class_procedure) {
    SetWindowLongPtrW(window.Get(), GWLP_WNDPROC,
                      reinterpret_cast<LONG_PTR>(self->class_procedure_));
  }
  SetWindowLongPtrW(window.Get(), GWLP_USERDATA, 0);
  window.Reset();
  self->window_ = nullptr;
  return 0;
}

void ReceiverWindowThread::RunLoop() {
  MSG msg;
  for (;;) {
    if (options_.idle_hook) {
      if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        delegate_->OnQueueEmpty();
        continue;
      }
    } else {
      const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      if (got == -1) break;  // no queue at all; 0 is a WM_QUIT, taken below
    }
    // Any process can post to the window or the thread: a WM_QUIT nobody of
    // ours asked for, or a timer message with a callback address (the system
    // would call it; this window's timers have none), is dropped.
    switch (window_message::ClassifyQueued(msg.message, static_cast<uintptr_t>(msg.lParam),
                                           quit_requested_.load())) {
      case window_message::QueuedAction::kEndLoop:
        return;
      case window_message::QueuedAction::kDrop:
        continue;
      case window_message::QueuedAction::kDispatch:
        break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

LRESULT CALLBACK ReceiverWindowThread::WindowProc(HWND window, UINT message, WPARAM wparam,
                                                  LPARAM lparam) {
  auto* self = reinterpret_cast<ReceiverWindowThread*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  OptionalScope scope(__FILE__, self->options_.procedure_scope, __LINE__);
  return self->HandleMessage(window, message, wparam, lparam);
}

LRESULT ReceiverWindowThread::HandleMessage(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
  switch (window_message::RouteMessage(message, static_cast<uintptr_t>(wparam))) {
    case window_message::Route::kInternalTimer:
      return delegate_->OnWindowInternalTimer(wparam, lparam);
    case window_message::Route::kCallerTimer: {
      MessageTimer* timer = new (std::nothrow)
          MessageTimer(window_message::CallerTimerId(static_cast<uintptr_t>(wparam)));
      return timer != nullptr ? delegate_->OnWindowEvent(timer) : 0;
    }
    case window_message::Route::kEvent:
      return Dispatch(wparam);
    case window_message::Route::kListenRequest:
      return DispatchListenRequest(message, wparam, lparam);
    case window_message::Route::kOther:
      break;
  }
  LRESULT result = 0;
  if (delegate_->OnWindowMessage(message, wparam, lparam, &result)) return result;
  if (options_.keep_class_procedure) {
    return CallWindowProcW(class_procedure_, window, message, wparam, lparam);
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT ReceiverWindowThread::Dispatch(WPARAM wparam) {
  OptionalScope scope(__FILE__, options_.dispatch_scope, __LINE__);
  auto* event = reinterpret_cast<MessageBase*>(wparam);
  if (!pending_.Take(event)) {
    delegate_->OnWindowForeignEvent(wparam);
    return 0;
  }
  return delegate_->OnWindowEvent(event);
}

LRESULT ReceiverWindowThread::DispatchListenRequest(UINT message, WPARAM wparam,
                                                    LPARAM lparam) {
  const uint32_t port = static_cast<uint32_t>(wparam);
  // Not one of ours: answered -1, and no further.
  if (!pending_.TakeListenRequest(static_cast<uintptr_t>(lparam), message, port)) return -1;
  return delegate_->OnWindowListenRequest(message, port);
}

}  // namespace orv
