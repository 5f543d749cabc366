#include "csnet/client_proc_node.h"

#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <new>

#include "csnet/client_proc_node_proxy_impl.h"
#include "diag/process_env.h"
#include "diag/tracer.h"

namespace orv {

CClientProcNode::CClientProcNode() {
  ORV_TRACE_SCOPE("CClientProcNode::CClientProcNode");
  // Starts Windows Sockets, among other things, once per process.
  CProcessEnv::Instance();
  // The frame lead-ins draw on the runtime's generator.
  const uint32_t ids = static_cast<uint32_t>(GetCurrentThreadId() + GetCurrentProcessId());
  std::srand(static_cast<unsigned>(static_cast<uint32_t>(std::time(nullptr)) * ids));
  // The proxy only stores this pointer here. No callback can reach the half-built node, because
  // the service thread starts in Start.
  proxy_ = new (std::nothrow) CClientProcNodeProxyImpl(this);
}

CClientProcNode::~CClientProcNode() {
  ORV_TRACE_SCOPE("CClientProcNode::~CClientProcNode");
  delete proxy_;
}

int CClientProcNode::Start(const char* group_name, uint32_t value) {
  ORV_TRACE_SCOPE("CClientProcNode::Start");
  return proxy_ != nullptr ? proxy_->Start(group_name, value) : 0;
}

int CClientProcNode::Stop() {
  ORV_TRACE_SCOPE("CClientProcNode::Stop");
  return proxy_ != nullptr ? proxy_->Stop() : 0;
}

int CClientProcNode::SendMessageTo(INMessage* message) {
  ORV_TRACE_SCOPE("CClientProcNode::SendMessageTo");
  return proxy_ != nullptr ? proxy_->SendMessageTo(message) : 0;
}

HANDLE CClientProcNode::ServiceProcess() {
  return proxy_ != nullptr ? proxy_->ServiceProcess() : nullptr;
}

bool CClientProcNode::ServicePortHeld() { return proxy_ != nullptr && proxy_->ServicePortHeld(); }

void CClientProcNode::ForgetServiceProcess() {
  if (proxy_ != nullptr) proxy_->ForgetServiceProcess();
}

}  // namespace orv
