/*
 * Runs a socket server with one listen port and passes user messages from it to the node. Init
 * must come before Start, since the service thread reads the node pointer without a lock. On that
 * thread OnReciveData filters by record id, then _OnUserReceive checks the record and calls the
 * node.
 */
#include "csnet/client_server_responser.h"

#include "base/address_bits.h"
#include "csnet/receiver_proc_node.h"
#include "diag/tracer.h"
#include "ppnet/record_route.h"
#include "ppnet/user_data_record.h"

namespace orv {

CClientServerResponser::~CClientServerResponser() { Stop(); }

bool CClientServerResponser::Init(IReceiverProcNode* node) {
  ORV_TRACE_SCOPE("CClientServerResponser::Init");
  if (node == nullptr) {
    ORV_LOG(kTraceError, "[!PP-CSR-I!] Invaild Data,%08x", AddressBits(node));
    return false;
  }
  node_ = node;
  return true;
}

int CClientServerResponser::Start(uint32_t* port) {
  ORV_TRACE_SCOPE("CClientServerResponser::Start");
  if (!CSocketServerBase::Start()) {
    ORV_LOG(kTraceError, "[!PP-CSR-S!] Start Failed.\n");
    return 0;
  }
  started_ = true;
  const uint32_t listen_port = GetAvailablePort();
  if (listen_port == 0) {
    ORV_LOG(kTraceError, "[!PP-CSR-S!] Get Port Failed.\n");
    return 0;
  }
  // Stored before the listen attempt: if that fails, Stop still removes the port, while the
  // caller's port variable stays unwritten.
  listen_port_ = listen_port;
  if (!AddListenPort(listen_port)) {
    ORV_LOG(kTraceError, "[!PP-CSR-S!] Listen Port Failed.\n");
    return 0;
  }
  if (port != nullptr) *port = listen_port;
  return 1;
}

int CClientServerResponser::Stop() {
  ORV_TRACE_SCOPE("CClientServerResponser::Stop");
  // Each step clears its own guard, so a later Stop, such as the destructor's, skips both.
  if (listen_port_ != 0) {
    RemoveListenPort(listen_port_);
    listen_port_ = 0;
  }
  if (started_) {
    CSocketServerBase::Stop();
    started_ = false;
  }
  return 1;
}

int CClientServerResponser::OnReciveData(const uint8_t* data, uint32_t length, uint32_t port) {
  ORV_TRACE_SCOPE("CClientServerResponser::OnReciveData");
  if (!RouteClientServerRecord(data, length)) return 0;
  // The result is not passed on: 1 from OnReciveData means only that the id matched, even when the
  // record is then refused.
  _OnUserReceive(data, length);
  return 1;
}

int CClientServerResponser::_OnUserReceive(const uint8_t* data, uint32_t length) {
  ORV_TRACE_SCOPE("CClientServerResponser::_OnUserReceive");
  // The record must be whole, and its data length field must stay within
  // the record's data bytes: any local process can send to the listen port.
  const uint8_t* message = nullptr;
  uint32_t message_length = 0;
  // For example, a 14013-byte record whose length field says 14002 is refused, as its data area
  // holds 14001.
  if (node_ == nullptr || data == nullptr ||
      !UserDataRecord::Parse(data, length, &message, &message_length)) {
    ORV_LOG(kTraceError, "[!PP-CSR-OUR!] Invalid Data,%08x,%08x,%u", AddressBits(node_),
            AddressBits(data), length);
    return 0;
  }
  node_->OnReceiveMessage(message, message_length);
  return 1;
}

}  // namespace orv
