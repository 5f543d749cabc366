#include "csnet/client_proc_node_proxy_impl.h"

#include "base/address_bits.h"
#include "base/meeting_point.h"
#include "channel/data_transmition_event.h"
#include "csnet/client_proc_node.h"
#include "diag/tracer.h"
#include "message/in_message.h"

namespace orv {

CClientProcNodeProxyImpl::CClientProcNodeProxyImpl(IReceiverProcNode* owner) : owner_(owner) {
  ORV_TRACE_SCOPE("CClientProcNodeProxyImpl::CClientProcNodeProxyImpl");
  if (owner_ == nullptr) {
    ORV_LOG(kTraceError, "[!PP-CPNPI-CPNPI!] Invalid Data,%08x", AddressBits(owner_));
    return;
  }
  responser_.Init(owner_);
  sender_.Init();
}

CClientProcNodeProxyImpl::~CClientProcNodeProxyImpl() { responser_.Stop(); }

int CClientProcNodeProxyImpl::Start(const char* group_name, uint32_t value) {
  ORV_TRACE_SCOPE("CClientProcNodeProxyImpl::Start");
  if (!registry_.Init(group_name, kClientServerLockTimeoutMs)) {
    ORV_LOG(kTraceWarning, "[!PP-CPNPI-STR!] server not start");
    return 0;
  }
  // No port yet is no error: every send reads the registry again. A port
  // that is there already has its process looked up now rather than in the
  // first call.
  service_port_ = registry_.Find();
  _FindServiceProcess();
  if (!responser_.Start(&listen_port_)) {
    ORV_LOG(kTraceWarning, "[!PP-CPNPI-STR!] start failed");
    return 0;
  }
  return 1;
}

int CClientProcNodeProxyImpl::Stop() {
  ORV_TRACE_SCOPE("CClientProcNodeProxyImpl::Stop");
  responser_.Stop();
  // Nothing listens any more: a request sent now could get no answer.
  listen_port_ = 0;
  ForgetServiceProcess();
  return 1;
}

int CClientProcNodeProxyImpl::SendMessageTo(INMessage* message) {
  ORV_TRACE_SCOPE("CClientProcNodeProxyImpl::SendMessageTo");
  if (message == nullptr) {
    ORV_LOG(kTraceError, "[!PP-CSPNPI-SMT!] Invalid Message,%08x\n", AddressBits(message));
    return 0;
  }
  const uint8_t* bytes = message->GetData();
  const uint32_t length = message->GetSize();
  if (bytes == nullptr || length == 0) {
    ORV_LOG(kTraceError, "[!PP-CSPNPI-SMT!] Invalid Data,%08x,%u\n", AddressBits(bytes), length);
    return 0;
  }
  // A service that started late or restarted on another port is followed.
  if (registry_.IsOpen()) {
    const uint32_t found = registry_.Find();
    if (found != 0) service_port_ = found;
  }
  if (listen_port_ == 0 || service_port_ == 0) {
    ORV_LOG(kTraceError, "[!PP-CSPNPI-SMT!] GetData Failed,%u,%u\n", listen_port_, service_port_);
    return 0;
  }
  // The registry keeps the port of a service that ended while any process
  // holds it open, and a datagram to a closed port goes out without an
  // error: a port no process holds is no port.
  if (!_FindServiceProcess()) {
    ORV_LOG(kTraceError, "[!PP-CSPNPI-SMT!] no process holds port %u\n", service_port_);
    return 0;
  }
  // The header fields live in the wire image: the service answers to SourceId.
  message->SetSourceId(listen_port_);
  message->SetSourceModule(0);
  const DataTransmitionEvent event(message->GetData(), message->GetSize());
  // A lost datagram shows only as a missing answer; a refused one fails.
  return sender_.SendDataByPortSync(event.GetData(), event.GetSize(), service_port_) ? 1 : 0;
}

bool CClientProcNodeProxyImpl::_FindServiceProcess() {
  // The steady call asks the system nothing: the port was found held, and a
  // wait on ServiceProcess sees its process end.
  if (held_port_ != service_port_) {
    held_port_ = IsUdpPortHeld(service_port_) ? service_port_ : 0;
    // The port of a process that just ended is let go by the system a few
    // milliseconds after its end: asked again for a while, so that the send
    // after a death fails at once instead of going to a port whose owner is
    // unknown yet (its wait would then last its whole time-out). A port
    // held for longer has a new owner.
    for (int tries = 0; held_port_ != 0 && held_port_ == ended_port_ && tries < kEndedPortTries;
         ++tries) {
      Sleep(kEndedPortPollMs);
      held_port_ = IsUdpPortHeld(service_port_) ? service_port_ : 0;
    }
    ended_port_ = 0;
    if (held_port_ == 0) return false;
  }
  owner_watch_.Watch(held_port_);
  return true;
}

void CClientProcNodeProxyImpl::ForgetServiceProcess() {
  ended_port_ = held_port_;
  held_port_ = 0;
  owner_watch_.Forget();
}

}  // namespace orv
