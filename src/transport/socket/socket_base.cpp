#include "transport/socket/socket_base.h"

#include "diag/tracer.h"

namespace orv {

CSocketBase::~CSocketBase() { _ClearSocket(); }

bool CSocketBase::_ClearSocket() {
  ORV_TRACE_SCOPE("CSocketBase::_ClearSocket");
  if (socket_ == INVALID_SOCKET) return true;
  if (closesocket(socket_) == SOCKET_ERROR) {
    ORV_LOG(kTraceError, "[!PSB-CS!] closesocket failed,code = %u\n",
            static_cast<unsigned>(WSAGetLastError()));
    return false;
  }
  socket_ = INVALID_SOCKET;
  return true;
}

uint16_t CSocketBase::_BindPort(const char* address, uint16_t port) {
  ORV_TRACE_SCOPE("CSocketBase::_BindPort");
  sockaddr_in local = {};
  local.sin_family = AF_INET;
  local.sin_port = htons(port);
  local.sin_addr.s_addr = inet_addr(address != nullptr ? address : "");
  if (bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) ==
      SOCKET_ERROR) {
    ORV_LOG(kTraceWarning, "[!PSKB-BP!] bind failed,port = %u,code = %u\n",
            static_cast<unsigned>(port), static_cast<unsigned>(WSAGetLastError()));
    return 0;
  }
  sockaddr_in bound = {};
  int length = sizeof bound;
  if (getsockname(socket_, reinterpret_cast<sockaddr*>(&bound), &length) ==
      SOCKET_ERROR) {
    ORV_LOG(kTraceError, "[!PSB-BP!] getsockname failed,code = %u\n",
            static_cast<unsigned>(WSAGetLastError()));
    return 0;
  }
  return ntohs(bound.sin_port);
}

uint16_t CSocketBase::GetFreePort(const char* address) {
  ORV_TRACE_SCOPE("CSocketBase::GetFreePort");
  if (!_InitSocket()) return 0;
  const uint16_t port = _BindPort(address, 0);
  _ClearSocket();
  return port;
}

}  // namespace orv
