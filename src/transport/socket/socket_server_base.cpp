#include "transport/socket/socket_server_base.h"

#include <new>

#include "channel/message_receive_data.h"
#include "diag/tracer.h"
#include "transport/socket/udp_socket.h"

namespace orv {

namespace {

ReceiverWindowThread::Options ServerOptions() {
  ReceiverWindowThread::Options options;
  options.start_timeout_ms = CSocketServerBase::kStartTimeoutMs;
  options.start_ends_with_thread = true;
  options.idle_hook = true;
  return options;
}

}  // namespace

CSocketServerBase::CSocketServerBase() : thread_(this, ServerOptions()) {}

CSocketServerBase::~CSocketServerBase() {
  // Ends a service thread that is still running (say, one that came up after
  // Start gave up on it); its queued events go with it.
  thread_.Stop();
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
  DWORD error = 0;
  return thread_.Start(&error) == ReceiverWindowThread::StartResult::kStarted;
}

void CSocketServerBase::Stop() {
  ORV_TRACE_SCOPE("CSocketServerBase::Stop");
  thread_.Stop();
  // A thread that reads directly may still be at it.
  std::lock_guard<std::mutex> guard(reader_lock_);
  clear();
}

LRESULT CSocketServerBase::OnWindowListenRequest(UINT message, uint32_t port) {
  // Our own requests carry no extra value.
  return message == kAddListenPortMessage ? OnAddListenPort(port, 0)
                                          : OnRemoveListenPort(port, 0);
}

void CSocketServerBase::OnQueueEmpty() {
  CheckSocket();
  _DeliverCompleted();
}

bool CSocketServerBase::AddListenPort(uint32_t port) {
  ORV_TRACE_SCOPE("CSocketServerBase::AddListenPort");
  LRESULT result = 0;
  return thread_.SendListenRequest(kAddListenPortMessage, port, &result) && result == 0;
}

bool CSocketServerBase::RemoveListenPort(uint32_t port) {
  ORV_TRACE_SCOPE("CSocketServerBase::RemoveListenPort");
  LRESULT result = 0;
  return thread_.SendListenRequest(kRemoveListenPortMessage, port, &result) && result == 0;
}

int CSocketServerBase::SendMessageW(MessageBase* event) {
  ORV_TRACE_SCOPE("CSocketServerBase::SendMessageW");
  return thread_.SendEvent(event);
}

void CSocketServerBase::PostMessageW(MessageBase* event) {
  ORV_TRACE_SCOPE("CSocketServerBase::PostMessageW");
  thread_.PostEvent(event);
}

bool CSocketServerBase::StartTimer(uint32_t id, uint32_t milliseconds) {
  ORV_TRACE_SCOPE("CSocketServerBase::StartTimer");
  return thread_.StartTimer(id, milliseconds);
}

void CSocketServerBase::StopTimer(uint32_t id) {
  ORV_TRACE_SCOPE("CSocketServerBase::StopTimer");
  thread_.StopTimer(id);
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
  // A thread that reads directly (it holds reader_lock_): its sink looks
  // first.
  if (direct_sink_ != nullptr && !thread_.OnThread()) {
    if (direct_sink_->Offer(event->Data(), event->Length())) {
      delete event;
      return true;
    }
    PostMessageW(event);
    return true;
  }
  // On the service thread the event waits beside the loop instead of in the
  // window queue: it is handled at the same point, after CheckSocket returns,
  // without a post and a queue look (two system round trips per datagram
  // under Wine). At Trace the post is kept so that the log shows each step.
  if (thread_.OnThread() && Tracer::Level() < kTraceTrace) {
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
