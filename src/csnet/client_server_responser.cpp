#include "csnet/client_server_responser.h"

#include "base/address_bits.h"
#include "base/direct_sink.h"
#include "channel/channel_frame.h"
#include "channel/data_transmition_event.h"
#include "channel/message_receive_data.h"
#include "channel/pp_net_event.h"
#include "csnet/receiver_proc_node.h"
#include "diag/tracer.h"
#include "ppnet/record_route.h"
#include "ppnet/user_data_record.h"

namespace orv {

namespace {

// The owner's thread, inside ReadDirect: a block read there becomes the
// message it carries, checked as the service thread's steps check it, and
// goes on to the owner's sink.
class MessageOffer final : public DirectSink {
 public:
  MessageOffer(DirectSink* sink, uint32_t port) : sink_(sink), port_(port) {}

  bool Offer(const uint8_t* data, uint32_t length) override {
    ChannelBuffer payload;
    // A frame that does not decode is logged here, with the lines the
    // service thread would log, and goes no further there either.
    if (!ChannelFrame::Decode(data, length, port_, &payload)) return true;
    uint32_t id = 0;
    const uint8_t* message = nullptr;
    uint32_t message_length = 0;
    // Anything else than a whole user message takes the usual way, which
    // logs why it goes no further.
    if (!PPNetEvent::ReadRecordId(payload.Data(), payload.Size(), &id) ||
        id != DataTransmitionEvent::kRecordId ||
        !UserDataRecord::Parse(payload.Data(), payload.Size(), &message, &message_length)) {
      return false;
    }
    return sink_->Offer(message, message_length);
  }
  bool Satisfied() const override { return sink_->Satisfied(); }

 private:
  DirectSink* sink_;
  const uint32_t port_;
};

}  // namespace

CClientServerResponser::~CClientServerResponser() { Stop(); }

int CClientServerResponser::ReadDirect(DirectSink* sink, int max_datagrams) {
  if (sink == nullptr) return -1;
  MessageOffer offer(sink, listen_port_);
  return CUDPSocketServer::ReadDirect(&offer, max_datagrams);
}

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
