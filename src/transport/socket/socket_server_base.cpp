#include "transport/socket/socket_server_base.h"

#include <process.h>

#include <new>

#include "channel/message_receive_data.h"
#include "channel/message_timer.h"
#include "diag/tracer.h"
#include "transport/socket/udp_socket.h"

namespace orv {

namespace {
constexpr DWORD kStartWaitMs = 1000;
}  // namespace

CSocketServerBase::~CSocketServerBase() {
  _JoinThread();
  _DeleteAllPending();
  for (MessageBase* event : completed_) delete event;
  completed_.clear();
  for (const ListenEntry& entry : listen_entries_) closesocket(entry.socket);
  listen_entries_.clear();
}

int CSocketServerBase::OnReceiveMessage(MessageBase* event) {
  ORV_TRACE_SCOPE("CSocketServerBase::OnReceiveMessage");
  delete event;
  return 0;
}

int CSocketServerBase::OnInternalTimer(UINT_PTR id, LPARAM extra) { return 0; }

bool CSocketServerBase::Start() {
  ORV_TRACE_SCOPE("CSocketServerBase::Start");
  if (thread_) {
    // A thread from an earlier Start still runs its window: keep it.
    if (WaitForSingleObject(thread_.Get(), 0) == WAIT_TIMEOUT) {
      return window_.load() != nullptr && !quit_requested_.load();
    }
    thread_.Reset();
  }
  start_event_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
  quit_requested_ = false;
  // _beginthreadex: its handle stays valid until closed, so the priority call
  // and the joins cannot hit a reused handle.
  const uintptr_t thread = _beginthreadex(nullptr, 0, &CSocketServerBase::ServiceProc,
                                          this, 0, &thread_id_);
  if (thread == 0) return false;
  thread_.Reset(reinterpret_cast<HANDLE>(thread));
  SetThreadPriority(thread_.Get(), THREAD_PRIORITY_HIGHEST);
  const HANDLE waits[2] = {start_event_.Get(), thread_.Get()};
  const DWORD wait = WaitForMultipleObjects(2, waits, FALSE, kStartWaitMs);
  if (wait == WAIT_OBJECT_0) return window_.load() != nullptr;
  if (wait == WAIT_TIMEOUT) _RequestQuit();  // it may come up later; it must not stay
  return false;
}

void CSocketServerBase::Stop() {
  ORV_TRACE_SCOPE("CSocketServerBase::Stop");
  // With no thread there is no window to post to: a quit message for a null
  // window would land in the caller's own queue.
  if (thread_) {
    stop_event_.Reset(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    _RequestQuit();
    _JoinThread();
  }
  clear();
}

void CSocketServerBase::_RequestQuit() {
  quit_requested_ = true;
  const HWND window = window_.load();
  if (window == nullptr || !::PostMessageW(window, WM_QUIT, 0, 0)) {
    PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
  }
}

void CSocketServerBase::_JoinThread() {
  if (!thread_) return;
  if (WaitForSingleObject(thread_.Get(), 0) == WAIT_TIMEOUT) {
    _RequestQuit();
    WaitForSingleObject(thread_.Get(), INFINITE);
  }
  thread_.Reset();
  _DeleteAllPending();  // events queued behind the quit message
}

unsigned __stdcall CSocketServerBase::ServiceProc(void* self) {
  CSocketServerBase* server = static_cast<CSocketServerBase*>(self);
  HWND window = CreateWindowExW(0, L"Message", nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, nullptr, nullptr);
  if (window == nullptr) return 0;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(server));
  SetWindowLongPtrW(window, GWLP_WNDPROC,
                    reinterpret_cast<LONG_PTR>(&CSocketServerBase::MessageProc));
  server->window_ = window;
  server->service_thread_ = GetCurrentThreadId();
  SetEvent(server->start_event_.Get());

  // Start may have given up on this thread before it got here.
  if (!server->quit_requested_.load()) {
    MSG msg;
    for (;;) {
      if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      } else {
        server->CheckSocket();
        server->_DeliverCompleted();
      }
    }
  }
  server->service_thread_ = 0;
  if (IsWindow(window)) DestroyWindow(window);
  server->window_ = nullptr;
  if (server->stop_event_) SetEvent(server->stop_event_.Get());
  return 0;
}

LRESULT CALLBACK CSocketServerBase::MessageProc(HWND window, UINT message,
                                                WPARAM wparam, LPARAM lparam) {
  CSocketServerBase* server =
      reinterpret_cast<CSocketServerBase*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (server == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  switch (message) {
    case kDispatchMessage:
      return server->_OnDispatch(wparam);
    case kAddListenPortMessage:
      return server->OnAddListenPort(static_cast<uint32_t>(wparam), lparam);
    case kRemoveListenPortMessage:
      return server->OnRemoveListenPort(static_cast<uint32_t>(wparam), lparam);
    case WM_TIMER:
      if (wparam < kTimerIdBase) return server->OnInternalTimer(wparam, lparam);
      {
        MessageTimer* timer =
            new (std::nothrow) MessageTimer(static_cast<uint32_t>(wparam - kTimerIdBase));
        return timer != nullptr ? server->OnReceiveMessage(timer) : 0;
      }
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

LRESULT CSocketServerBase::_OnDispatch(WPARAM wparam) {
  MessageBase* event = reinterpret_cast<MessageBase*>(wparam);
  if (!_TakePending(event)) return 0;
  return OnReceiveMessage(event);
}

bool CSocketServerBase::_TakePending(MessageBase* event) {
  std::lock_guard<std::mutex> guard(pending_lock_);
  return pending_.erase(event) != 0;
}

void CSocketServerBase::_DeleteAllPending() {
  std::unordered_set<MessageBase*> left;
  {
    std::lock_guard<std::mutex> guard(pending_lock_);
    left.swap(pending_);
  }
  for (MessageBase* event : left) delete event;
}

bool CSocketServerBase::AddListenPort(uint32_t port) {
  ORV_TRACE_SCOPE("CSocketServerBase::AddListenPort");
  const HWND window = window_.load();
  if (window == nullptr) return false;
  return ::SendMessageW(window, kAddListenPortMessage, port, 0) == 0;
}

bool CSocketServerBase::RemoveListenPort(uint32_t port) {
  ORV_TRACE_SCOPE("CSocketServerBase::RemoveListenPort");
  const HWND window = window_.load();
  if (window == nullptr) return false;
  return ::SendMessageW(window, kRemoveListenPortMessage, port, 0) == 0;
}

int CSocketServerBase::SendMessageW(MessageBase* event) {
  ORV_TRACE_SCOPE("CSocketServerBase::SendMessageW");
  if (event == nullptr) return 0;
  {
    std::lock_guard<std::mutex> guard(pending_lock_);
    pending_.insert(event);
  }
  LRESULT result = 0;
  const HWND window = window_.load();
  if (window != nullptr) {
    result = ::SendMessageW(window, kDispatchMessage, reinterpret_cast<WPARAM>(event), 0);
  }
  // Still pending after the send: nobody took it, so it is still ours.
  if (_TakePending(event)) delete event;
  return static_cast<int>(result);
}

void CSocketServerBase::PostMessageW(MessageBase* event) {
  ORV_TRACE_SCOPE("CSocketServerBase::PostMessageW");
  if (event == nullptr) return;
  {
    std::lock_guard<std::mutex> guard(pending_lock_);
    pending_.insert(event);
  }
  const HWND window = window_.load();
  if (window == nullptr ||
      !::PostMessageW(window, kDispatchMessage, reinterpret_cast<WPARAM>(event), 0)) {
    if (_TakePending(event)) delete event;
  }
}

bool CSocketServerBase::StartTimer(uint32_t id, uint32_t milliseconds) {
  ORV_TRACE_SCOPE("CSocketServerBase::StartTimer");
  const HWND window = window_.load();
  if (window == nullptr) return false;
  return SetTimer(window, id + kTimerIdBase, milliseconds, nullptr) != 0;
}

void CSocketServerBase::StopTimer(uint32_t id) {
  ORV_TRACE_SCOPE("CSocketServerBase::StopTimer");
  const HWND window = window_.load();
  if (window != nullptr) KillTimer(window, id + kTimerIdBase);
}

uint32_t CSocketServerBase::GetAvailablePort() {
  ORV_TRACE_SCOPE("CSocketServerBase::GetAvailablePort");
  CUDPSocket probe;
  return probe.GetFreePort("127.0.0.1");
}

bool CSocketServerBase::on_block_received(uint32_t port, const uint8_t* buffer,
                                          uint32_t buffer_length,
                                          uint32_t block_length) {
  ORV_TRACE_SCOPE("CSocketServerBase::on_block_received");
  MessageReceiveData* event =
      new (std::nothrow) MessageReceiveData(port, buffer, buffer_length);
  if (event == nullptr) return true;
  // On the service thread the event waits beside the loop instead of in the
  // window queue: it is handled at the same point, after CheckSocket returns,
  // without a post and a queue look (two system round trips per datagram
  // under Wine). At Trace the post is kept so that the log shows each step.
  if (GetCurrentThreadId() == service_thread_.load() && Tracer::Level() < kTraceTrace) {
    try {
      completed_.push_back(event);
      return true;
    } catch (const std::bad_alloc&) {
      // No room beside the loop: the window queue takes it.
    }
  }
  PostMessageW(event);
  return true;
}

void CSocketServerBase::_DeliverCompleted() {
  if (completed_.empty()) return;
  std::vector<MessageBase*> events;
  events.swap(completed_);
  for (MessageBase* event : events) OnReceiveMessage(event);
  // Keep the storage for the next datagram.
  events.clear();
  if (completed_.empty()) completed_.swap(events);
}

}  // namespace orv
