#include "transport/socket/udp_socket_server.h"

#include "diag/tracer.h"

namespace orv {

namespace {
constexpr int kReceiveBufferBytes = 524288;
// How many too-long datagrams in a row a direct read passes over before the
// reading goes back to the service thread.
constexpr int kOverlongRetries = 24;
}  // namespace

CUDPSocketServer::CUDPSocketServer()
    : readable_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      direct_readable_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      direct_read_(new DirectRead()) {}

CUDPSocketServer::~CUDPSocketServer() {
  Stop();
  // A reading thread that never ended its direct reading (the server
  // released under a wait): its read ends on its own thread, which writes into the read's memory
  // then. Only that thread can wait for it; elsewhere the memory is left to it.
  if (direct_read_->outstanding) {
    CancelIoEx(reinterpret_cast<HANDLE>(direct_read_->socket), &direct_read_->overlapped);
    if (reader_ == GetCurrentThreadId()) {
      DWORD bytes = 0;
      WSAGetOverlappedResult(direct_read_->socket, &direct_read_->overlapped, &bytes, TRUE,
                             &direct_read_->flags);
    } else {
      direct_read_.release();
    }
  }
}

int CUDPSocketServer::OnAddListenPort(uint32_t port, LPARAM extra) {
  ORV_TRACE_SCOPE("CUDPSocketServer::OnAddListenPort");
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) {
    ORV_LOG(kTraceError, "[!IPC-SB-OALP!] create socket failed,port = %u,code = %d\n", port,
            WSAGetLastError());
    return -1;
  }
  const int receive_buffer = kReceiveBufferBytes;
  setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&receive_buffer),
             sizeof receive_buffer);
  // A port above 65535 would be cut to another one by the conversion.
  if (port > 0xFFFF ||
      bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) == SOCKET_ERROR) {
    ORV_LOG(kTraceError, "[!IPC-SB-OALP!] bind failed,code = %d\n",
            port > 0xFFFF ? WSAEINVAL : WSAGetLastError());
    closesocket(s);
    return -1;
  }
  // Reads never wait: the service thread reads each socket without a
  // readiness test and must not hang in a read of an empty one.
  u_long non_blocking = 1;
  ioctlsocket(s, FIONBIO, &non_blocking);
  // Readiness is signalled on readable_ (this keeps the socket non-blocking);
  // a direct read waiting for a datagram takes it instead.
  std::lock_guard<std::mutex> guard(reader_lock_);
  WSAEventSelect(s, readable_.Get(), FD_READ);
  listen_entries_.push_back({s, port});
  drained_ = false;
  return 0;
}

int CUDPSocketServer::OnRemoveListenPort(uint32_t port, LPARAM extra) {
  ORV_TRACE_SCOPE("CUDPSocketServer::OnRemoveListenPort");
  // Not while a direct reader reads it. A direct read outstanding on it
  // ends, cancelled, on the reading thread.
  std::lock_guard<std::mutex> guard(reader_lock_);
  for (auto it = listen_entries_.begin(); it != listen_entries_.end(); ++it) {
    if (it->port == port) {
      closesocket(it->socket);
      listen_entries_.erase(it);
      return 0;
    }
  }
  return -1;
}

// No scope trace here: it holds the idle wait, and a scope around that would
// log a slow call on every wake-up. The reading step is traced.
void CUDPSocketServer::CheckSocket() {
  bool listening = false;
  bool read_first = false;
  {
    std::lock_guard<std::mutex> guard(reader_lock_);
    listening = !listen_entries_.empty();
    // The event resets itself when a wait takes it, and a read re-arms it: a
    // datagram that arrives after the read sets it again, so after a read
    // that found nothing the wait comes first. While the reading is direct,
    // the reading thread reads, and EndDirect or GiveBack sets the event
    // again when it was set meanwhile.
    read_first = listening && !_ReadingIsDirect() && !drained_;
  }
  if (read_first && _ServeWaiting() > 0) {
    return;  // the loop looks at the window queue, then again here
  }
  if (!listening) {
    MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    ++idle_wakeups_;
    return;
  }
  const HANDLE readable = readable_.Get();
  const DWORD woke =
      MsgWaitForMultipleObjectsEx(1, &readable, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  ++idle_wakeups_;
  // A socket became readable: serve it now, as the readiness test does before
  // it returns. A window message woke us: the loop takes it first.
  if (woke == WAIT_OBJECT_0) {
    {
      std::lock_guard<std::mutex> guard(reader_lock_);
      drained_ = false;
      if (_ReadingIsDirect()) {
        missed_while_direct_ = true;
        return;
      }
    }
    _ServeWaiting();
  }
}

int CUDPSocketServer::_ServeWaiting() {
  int total = 0;
  for (;;) {
    {
      std::lock_guard<std::mutex> guard(reader_lock_);
      if (_ReadingIsDirect() || listen_entries_.empty()) return total;
      const int read = _ReadReadySockets();
      if (read == 0) {
        drained_ = true;
        return total;
      }
      total += read;
    }
    // The last burst's events go after CheckSocket returns, as before.
    if (total >= kMaxBurst) return total;
    _DeliverCompleted();
  }
}

HANDLE CUDPSocketServer::BeginDirect() {
  const DWORD self = GetCurrentThreadId();
  std::lock_guard<std::mutex> guard(reader_lock_);
  if (direct_depth_ > 0) {
    // Another thread's reading, or given back: the service thread reads.
    if (reader_ != self) return nullptr;
    ++direct_depth_;
    return given_back_ ? nullptr : direct_readable_.Get();
  }
  if (listen_entries_.empty()) return nullptr;
  reader_ = self;
  direct_depth_ = 1;
  given_back_ = false;
  // The reading thread's reads leave the sockets' readiness as they leave it.
  drained_ = false;
  // A datagram that waits already completes the read at once, which sets
  // the event. A read the system refuses would never set it, and the
  // service thread would read nothing meanwhile: the reading stays there.
  if (!direct_read_->outstanding && !_PutDirectReadOut()) {
    _GiveBackLocked();
    return nullptr;
  }
  return direct_readable_.Get();
}

int CUDPSocketServer::ReadDirect(DirectSink* sink, int max_datagrams) {
  std::lock_guard<std::mutex> guard(reader_lock_);
  if (direct_depth_ == 0 || given_back_ || reader_ != GetCurrentThreadId() || sink == nullptr) {
    return -1;
  }
  ORV_TRACE_SCOPE("CUDPSocketServer::CheckSocket");
  direct_sink_ = sink;
  int read = 0;
  while (!sink->Satisfied() && read < max_datagrams) {
    if (!direct_read_->outstanding && !_PutDirectReadOut()) {
      // No socket to read, or a refused read: the service thread reads from
      // now on, and the caller's wait takes its answer from there.
      _GiveBackLocked();
      break;
    }
    // Still outstanding: the event is set when it ends.
    if (!HasOverlappedIoCompleted(&direct_read_->overlapped)) break;
    if (_TakeDirectRead()) ++read;
  }
  direct_sink_ = nullptr;
  return read;
}

void CUDPSocketServer::GiveBack() {
  std::lock_guard<std::mutex> guard(reader_lock_);
  if (direct_depth_ == 0 || reader_ != GetCurrentThreadId()) return;
  _GiveBackLocked();
}

void CUDPSocketServer::EndDirect() {
  std::lock_guard<std::mutex> guard(reader_lock_);
  if (direct_depth_ == 0 || reader_ != GetCurrentThreadId()) return;
  if (--direct_depth_ > 0) return;
  _GiveBackLocked();
  reader_ = 0;
  given_back_ = false;
}

void CUDPSocketServer::_GiveBackLocked() {
  if (given_back_) return;
  given_back_ = true;
  if (direct_read_->outstanding) {
    CancelIoEx(reinterpret_cast<HANDLE>(direct_read_->socket), &direct_read_->overlapped);
    DWORD bytes = 0;
    // Ends here, on the thread that made it; a datagram it took before the
    // cancel reached it goes to the service thread as an event.
    WSAGetOverlappedResult(direct_read_->socket, &direct_read_->overlapped, &bytes, TRUE,
                           &direct_read_->flags);
    _TakeDirectRead();
  }
  // The service thread reads from here on; news it slept through meanwhile
  // wakes it.
  if (missed_while_direct_) {
    missed_while_direct_ = false;
    SetEvent(readable_.Get());
  }
}

bool CUDPSocketServer::_PutDirectReadOut() {
  if (listen_entries_.empty()) return false;
  DirectRead& read = *direct_read_;
  read.socket = listen_entries_.front().socket;
  read.port = listen_entries_.front().port;
  WSABUF buffer = {sizeof read.buffer, read.buffer};
  DWORD bytes = 0;
  // Overlapped reads wait even on a non-blocking socket; one that finds a
  // datagram ends at once and still sets the event.
  // A datagram longer than the buffer ends the read at once with an error
  // and is lost, as it is for the service thread; the next one is read.
  // Bounded, so that a flood of them cannot hold the reading thread here.
  for (int tries = 0; tries < kOverlongRetries; ++tries) {
    read.overlapped = OVERLAPPED{};
    read.overlapped.hEvent = direct_readable_.Get();
    read.flags = 0;
    if (WSARecv(read.socket, &buffer, 1, &bytes, &read.flags, &read.overlapped, nullptr) == 0 ||
        WSAGetLastError() == WSA_IO_PENDING) {
      read.outstanding = true;
      return true;
    }
    if (WSAGetLastError() != WSAEMSGSIZE) return false;
  }
  return false;
}

bool CUDPSocketServer::_TakeDirectRead() {
  DirectRead& read = *direct_read_;
  if (!read.outstanding) return false;
  read.outstanding = false;
  DWORD bytes = 0;
  DWORD flags = 0;
  if (WSAGetOverlappedResult(read.socket, &read.overlapped, &bytes, FALSE, &flags)) {
    // An empty datagram is read with nothing to receive.
    if (bytes > 0) receive(read.port, reinterpret_cast<const uint8_t*>(read.buffer), bytes);
    return true;
  }
  // Cancelled (by EndDirect or GiveBack, or its socket closed): nothing was taken. Any other
  // error (a datagram longer than the buffer, taken and lost, say) counts as
  // a datagram, as it does for the service thread.
  return WSAGetLastError() != WSA_OPERATION_ABORTED;
}

int CUDPSocketServer::_ReadReadySockets() {
  ORV_TRACE_SCOPE("CUDPSocketServer::CheckSocket");
  // The listen sockets are non-blocking, so each read either takes the
  // datagram that waits or says there is none: no readiness test first.
  char buffer[kReadBufferBytes];
  int read = 0;
  // The receive step may post events but never changes the listen list. One
  // datagram per socket, then the loop looks at the window queue again.
  for (size_t i = 0; i < listen_entries_.size(); ++i) {
    const ListenEntry entry = listen_entries_[i];
    const int received = recv(entry.socket, buffer, sizeof buffer, 0);
    if (received > 0) {
      receive(entry.port, reinterpret_cast<const uint8_t*>(buffer),
              static_cast<uint32_t>(received));
    } else if (received == SOCKET_ERROR && WSAGetLastError() != WSAEMSGSIZE) {
      // Errors are ignored; nothing waiting, or any other error, leaves the
      // socket to the wait.
      continue;
    }
    // A datagram longer than the buffer is taken and lost; an empty one is
    // read with nothing to receive.
    ++read;
  }
  return read;
}

}  // namespace orv
