/*
 * Carries calls from other threads over to the window's thread and handles there what the window
 * receives. Listen requests, events and WM_COPYDATA frames come back through the delegate
 * callbacks, and events and accepted frames end in OnReceiveMessage. The handlers read and write
 * listening_ on that one thread, so it needs no lock. Frames are accepted only after Start and
 * then AddListenPort with the receiver's own Port().
 */
#include "transport/msgwnd/message_wnd_receiver.h"

#include <new>

#include "channel/message_receive_data.h"
#include "diag/tracer.h"

namespace orv {

namespace {

ReceiverWindowThread::Options ReceiverOptions() {
  ReceiverWindowThread::Options options;
  options.start_timeout_ms = CMessageWndReceiver::kStartTimeoutMs;
  options.unique_window_name = true;
  options.keep_class_procedure = true;
  options.thread_scope = "CMessageWndReceiver::ServiceProc";
  options.procedure_scope = "CMessageWndReceiver::MessageProc";
  options.dispatch_scope = "CMessageWndReceiver::OnDispatch";
  return options;
}

}  // namespace

// The thread object keeps calling back into this one as its delegate, so it must be stopped before
// any part of this object goes away.
CMessageWndReceiver::CMessageWndReceiver() : thread_(this, ReceiverOptions()) {}

// When this body runs, a derived class's part is already destroyed, and a virtual call would reach
// this class's own OnReceiveMessage. That is why stopping here is only the last resort for derived
// receivers.
CMessageWndReceiver::~CMessageWndReceiver() {
  // A thread left running would go on using this object.
  thread_.Stop();
}

bool CMessageWndReceiver::Start() {
  ORV_TRACE_SCOPE("CMessageWndReceiver::Start");
  DWORD error = 0;
  switch (thread_.Start(&error)) {
    case ReceiverWindowThread::StartResult::kStarted:
      return true;
    case ReceiverWindowThread::StartResult::kThreadFailed:
      ORV_LOG(kTraceError, "[!P-MWR-S!] _beginthread failed,code = %d", (int)error);
      return false;
    case ReceiverWindowThread::StartResult::kTimedOut:
      ORV_LOG(kTraceWarning, "[!P-MWR-S!] wait start event time out,%08x", Port());
      return false;
    // Nothing is logged here because OnWindowCreateFailed reports the error on the receiver
    // thread, where the code is known.
    case ReceiverWindowThread::StartResult::kNoWindow:
      break;
  }
  return false;
}

void CMessageWndReceiver::Stop() {
  ORV_TRACE_SCOPE("CMessageWndReceiver::Stop");
  thread_.Stop();
}

bool CMessageWndReceiver::StartTimer(uint32_t id, uint32_t milliseconds) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::StartTimer");
  return thread_.StartTimer(id, milliseconds);
}

void CMessageWndReceiver::StopTimer(uint32_t id) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::StopTimer");
  thread_.StopTimer(id);
}

// The switch is made by a request to the window, not by setting listening_ here, so the flag stays
// with the receiver thread. The handler answers 0 when the port is the receiver's own and -1
// otherwise, which becomes true or false.
bool CMessageWndReceiver::AddListenPort(uint32_t port) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::AddListenPort");
  LRESULT result = 0;
  if (!thread_.SendListenRequest(WM_MWR_ADDLISTENPORT, port, &result)) {
    // No window answers: that is a refusal, not the handler's 0.
    ORV_LOG(kTraceWarning, "[!IPC-MWR-OALP!] Invalid Data,%08x,%08x", port, 0u);
    return false;
  }
  return result == 0;
}

bool CMessageWndReceiver::RemoveListenPort(uint32_t port) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::RemoveListenPort");
  LRESULT result = 0;
  // The return value must be checked before result: result starts at 0, which would otherwise read
  // as a successful removal.
  if (!thread_.SendListenRequest(WM_MWR_REMOVELISTENPORT, port, &result)) {
    ORV_LOG(kTraceWarning, "[!IPC-MWR-ORLP!] Invalid Data,%08x,%08x", port, 0u);
    return false;
  }
  return result == 0;
}

// A result of 0 is ambiguous: the hook may have returned it, or there was no window and the event
// was deleted.
int CMessageWndReceiver::SendMessageW(MessageBase* event) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::SendMessageW");
  return thread_.SendEvent(event);
}

void CMessageWndReceiver::PostMessageW(MessageBase* event) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::PostMessageW");
  thread_.PostEvent(event);
}

// An override takes over the duty to delete the event. It must also cope with null, since
// OnReceiveCopyData passes on the result of a non-throwing new; delete accepts null here.
int CMessageWndReceiver::OnReceiveMessage(MessageBase* event) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::OnReceiveMessage");
  ORV_LOG(kTraceWarning, "[!IPC-MWR-ORM!] Not impl");
  delete event;
  return 0;
}

// Every message other than WM_MWR_ADDLISTENPORT counts as a removal, so a further request type
// would need its own case here.
LRESULT CMessageWndReceiver::OnWindowListenRequest(UINT message, uint32_t port) {
  return message == WM_MWR_ADDLISTENPORT ? OnAddListenPort(port) : OnRemoveListenPort(port);
}

// The value did not come from an event handed over by this object, so it is only logged as a
// number and must never be followed as a pointer.
void CMessageWndReceiver::OnWindowForeignEvent(WPARAM wparam) {
  ORV_LOG_AS("CMessageWndReceiver::OnDispatch", kTraceWarning, "[!IPC-MWR-MP!] Invalid Data,%08x",
             AddressBits(reinterpret_cast<const void*>(wparam)));
}

// False leaves *result untouched and the message unhandled; true means *result holds the answer
// for the sender.
bool CMessageWndReceiver::OnWindowMessage(UINT message, WPARAM, LPARAM lparam,
                                          LRESULT* result) {
  if (message != WM_COPYDATA) return false;
  *result = OnReceiveCopyData(reinterpret_cast<const COPYDATASTRUCT*>(lparam));
  return true;
}

void CMessageWndReceiver::OnWindowCreateFailed(DWORD error) {
  ORV_LOG_AS("CMessageWndReceiver::ServiceProc", kTraceWarning,
             "[!P-MWR-SP!] CreateWindow failed,code = %d", (int)error);
}

// Adding is a switch, not a count: after two adds, a single remove sets listening_ back to 0. A
// foreign port leaves the flag as it was.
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

// Window timers with ids below 1000 end here without an event. A caller's StartTimer(5) uses
// window timer 1005 and so arrives as an event instead.
LRESULT CMessageWndReceiver::OnInternalTimer(UINT_PTR id) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::OnInternalTimer");
  return 0;
}

// The record may be null, so its fields are read only behind a check, and the null case is sorted
// out by CheckCopyData. While listening, 14999 bytes with data are accepted, whereas 15000 bytes,
// or a size without data, get -1.
LRESULT CMessageWndReceiver::OnReceiveCopyData(const COPYDATASTRUCT* record) {
  ORV_TRACE_SCOPE("CMessageWndReceiver::OnReceiveCopyData");
  switch (window_message::CheckCopyData(listening_ != 0, record != nullptr,
                                        record ? record->cbData : 0,
                                        record && record->lpData != nullptr)) {
    case window_message::CopyDataCheck::kNotListening:
      ORV_LOG(kTraceWarning, "[!IPC-MWR-ORCD!] Not Star");
      return 0;
    case window_message::CopyDataCheck::kInvalid:
      ORV_LOG(kTraceWarning, "[!IPC-MWR-ORCD!] Invalid data,%08x,%u", AddressBits(record),
              record ? (unsigned)record->cbData : 0u);
      return -1;
    case window_message::CopyDataCheck::kAccept:
      break;
  }
  // The hook runs inside the handling of WM_COPYDATA, so the sender waits for it and its result is
  // the answer. The system keeps lpData valid only until this message has been handled.
  return OnReceiveMessage(new (std::nothrow) MessageReceiveData(
      Port(), record->lpData, static_cast<uint32_t>(record->cbData)));
}

}  // namespace orv
