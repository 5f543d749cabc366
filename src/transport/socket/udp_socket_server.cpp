#include "transport/socket/udp_socket_server.h"

#include "diag/tracer.h"

namespace {
constexpr int kReceiveBufferBytes = 524288;
}  // namespace

CUDPSocketServer::CUDPSocketServer() : readable_(WSACreateEvent()) {}

CUDPSocketServer::~CUDPSocketServer() { Stop(); }

int CUDPSocketServer::OnAddListenPort(uint32_t port, LPARAM extra) {
  ORV_TRACE_SCOPE("CUDPSocketServer::OnAddListenPort");
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<u_short>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (s == INVALID_SOCKET) {
    ORV_LOG(kTraceError, "[!IPC-SB-OALP!] create socket failed,port = %u,code = %d\n",
            port, WSAGetLastError());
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
  // Readiness is signalled on readable_ (this also makes the socket
  // non-blocking; it is read only when select says it is readable).
  WSAEventSelect(s, readable_.Get(), FD_READ);
  listen_entries_.push_back({s, port});
  return 0;
}

int CUDPSocketServer::OnRemoveListenPort(uint32_t port, LPARAM extra) {
  ORV_TRACE_SCOPE("CUDPSocketServer::OnRemoveListenPort");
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
  if (listen_entries_.empty()) {
    MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    ++idle_wakeups_;
    return;
  }
  // Reset before looking: a datagram that arrives after the look sets it again.
  WSAResetEvent(readable_.Get());
  if (_ReadReadySockets()) return;  // the loop looks at the window queue, then again here
  const HANDLE readable = readable_.Get();
  MsgWaitForMultipleObjectsEx(1, &readable, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  ++idle_wakeups_;
}

bool CUDPSocketServer::_ReadReadySockets() {
  ORV_TRACE_SCOPE("CUDPSocketServer::CheckSocket");
  fd_set readable;
  FD_ZERO(&readable);
  for (const ListenEntry& entry : listen_entries_) FD_SET(entry.socket, &readable);
  timeval no_wait = {0, 0};
  const int ready = select(0, &readable, nullptr, nullptr, &no_wait);
  if (ready == SOCKET_ERROR) {
    Sleep(1);  // a failing readiness test must not turn into a busy loop
    return false;
  }
  if (ready == 0) return false;
  char buffer[kReadBufferBytes];
  // The receive step may post events but never changes the listen list.
  for (size_t i = 0; i < listen_entries_.size(); ++i) {
    const ListenEntry entry = listen_entries_[i];
    if (!FD_ISSET(entry.socket, &readable)) continue;
    // Errors (a datagram longer than the buffer among them) are ignored.
    const int received = recv(entry.socket, buffer, sizeof buffer, 0);
    if (received > 0) {
      receive(entry.port, reinterpret_cast<const uint8_t*>(buffer),
              static_cast<uint32_t>(received));
    }
  }
  return true;
}
