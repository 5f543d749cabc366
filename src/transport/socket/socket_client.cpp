#include "transport/socket/socket_client.h"

#include "base/address_bits.h"
#include "diag/tracer.h"

namespace orv {

CSocketClient::~CSocketClient() { connected_ = false; }

bool CSocketClient::Init() {
  ORV_TRACE_SCOPE("CSocketClient::Init");
  local_port_ = socket_.Open("127.0.0.1");
  return local_port_ != 0;
}

bool CSocketClient::Connect(uint32_t port) {
  ORV_TRACE_SCOPE("CSocketClient::Connect");
  connected_ = false;
  connected_ = socket_.Connect(port);
  return connected_;
}

bool CSocketClient::SendData(const void* data, uint32_t length) {
  ORV_TRACE_SCOPE("CSocketClient::SendData");
  if (data == nullptr || length == 0 || !connected_) {
    ORV_LOG(kTraceWarning, "[!PSC-SD!] Invalid Parameter,%08x,%u,%u",
            AddressBits(data), length,
            connected_ ? 1u : 0u);
    return false;
  }
  return socket_.SendData(data, length);
}

bool CSocketClient::send_datagram(const void* data, uint32_t length, uint32_t port) {
  ORV_TRACE_SCOPE("CSocketClient::send_datagram");
  Connect(port);
  return SendData(data, length);
}

}  // namespace orv
