#include "transport/socket/udp_socket_server.h"

#include "diag/tracer.h"

namespace orv {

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
  // Reads never wait: the service thread reads each socket without a
  // readiness test and must not hang in a read of an empty one.
  u_long non_blocking = 1;
  ioctlsocket(s, FIONBIO, &non_blocking);
  // Readiness is signalled on readable_ (this keeps the socket non-blocking).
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
  // Reset before reading: a datagram that arrives after the read sets it again.
  WSAResetEvent(readable_.Get());
  if (_ReadReadySockets()) return;  // the loop looks at the window queue, then again here
  const HANDLE readable = readable_.Get();
  const DWORD woke =
      MsgWaitForMultipleObjectsEx(1, &readable, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  ++idle_wakeups_;
  // A socket became readable: serve it now, as the readiness test does before
  // it returns. A window message woke us: the loop takes it first.
  if (woke == WAIT_OBJECT_0) _ReadReadySockets();
}

bool CUDPSocketServer::_ReadReadySockets() {
  ORV_TRACE_SCOPE("CUDPSocketServer::CheckSocket");
  // The listen sockets are non-blocking, so each read either takes the
  // datagram that waits or says there is none: no readiness test first.
  char buffer[kReadBufferBytes];
  bool served = false;
  // The receive step may post events but never changes the listen list.
  for (size_t i = 0; i < listen_entries_.size(); ++i) {
    const ListenEntry entry = listen_entries_[i];
    const int received = recv(entry.socket, buffer, sizeof buffer, 0);
    if (received > 0) {
      receive(entry.port, reinterpret_cast<const uint8_t*>(buffer),
              static_cast<uint32_t>(received));
      served = true;
    } else if (received == SOCKET_ERROR) {
      // Errors are ignored. A datagram longer than the buffer is taken and
      // lost; nothing waiting, or any other error, leaves the socket to the wait.
      if (WSAGetLastError() == WSAEMSGSIZE) served = true;
    } else {
      served = true;  // an empty datagram: read, nothing to receive
    }
  }
  return served;
}

}  // namespace orv
