#include "ppnet/proc_node.h"

#include <windows.h>

#include <cstdlib>
#include <ctime>
#include <new>

#include "diag/process_env.h"
#include "diag/tracer.h"
#include "ppnet/proc_node_proxy_impl.h"

namespace orv {

CProcNode::CProcNode() {
  ORV_TRACE_SCOPE("CProcNode::CProcNode");
  CProcessEnv::Instance();
  // The frame lead-ins draw on the runtime's generator.
  const uint32_t ids = static_cast<uint32_t>(GetCurrentThreadId() + GetCurrentProcessId());
  std::srand(static_cast<unsigned>(static_cast<uint32_t>(std::time(nullptr)) * ids));
  proxy_ = new (std::nothrow) CProcNodeProxyImpl();
  if (proxy_ != nullptr) proxy_->InitializeProxy(this);
}

CProcNode::~CProcNode() {
  ORV_TRACE_SCOPE("CProcNode::~CProcNode");
  delete proxy_;
}

bool CProcNode::Start(const char* group_name, uint32_t module, const NodeStartOptions* options) {
  ORV_TRACE_SCOPE("CProcNode::Start");
  if (proxy_ == nullptr) return false;
  return proxy_->RegisterNode(group_name, module, GetCurrentProcessId(), options);
}

bool CProcNode::Stop() {
  ORV_TRACE_SCOPE("CProcNode::Stop");
  return proxy_ != nullptr && proxy_->RevokeNode();
}

bool CProcNode::SetNodeAttribute(const void* attribute) {
  ORV_TRACE_SCOPE("CProcNode::SetNodeAttribute");
  return proxy_ != nullptr && proxy_->SetNodeAttribute(attribute);
}

bool CProcNode::GetNodeProcessInfo(uint32_t node_id, uint32_t* process_id) {
  ORV_TRACE_SCOPE("CProcNode::GetNodeProcessInfo");
  return proxy_ != nullptr && proxy_->GetNodeProcessData(node_id, process_id);
}

uint32_t CProcNode::GetID() {
  ORV_TRACE_SCOPE("CProcNode::GetID");
  return proxy_ != nullptr ? proxy_->GetNodeID() : 0;
}

bool CProcNode::SendMessageTo(INMessage* message, uint32_t node_id, uint32_t module,
                              const char* group_name, SendMode mode,
                              SentToProcesses* sent_to) {
  ORV_TRACE_SCOPE("CProcNode::SendMessageTo");
  return proxy_ != nullptr &&
         proxy_->SendData(message, node_id, module, group_name, mode, sent_to);
}

bool CProcNode::IsRegistered() { return proxy_ != nullptr && proxy_->IsRegistered(); }

void CProcNode::ForgetProcess(HANDLE process) {
  if (proxy_ != nullptr) proxy_->ForgetProcess(process);
}

bool CProcNode::SetUserData(const char* key, const void* data, uint32_t length) {
  ORV_TRACE_SCOPE("CProcNode::SetUserData");
  return proxy_ != nullptr && proxy_->InsertUserData(key, data, length);
}

bool CProcNode::RemoveUserData(const char* key) {
  ORV_TRACE_SCOPE("CProcNode::RemoveUserData");
  return proxy_ != nullptr && proxy_->RemoveUserData(key);
}

bool CProcNode::GetUserData(const char* key, void* buffer, uint32_t* length) {
  ORV_TRACE_SCOPE("CProcNode::GetUserData");
  return proxy_ != nullptr && proxy_->FindUserData(key, buffer, length);
}

bool CProcNode::SetGroup(const char* group_name) {
  ORV_TRACE_SCOPE("CProcNode::SetGroup");
  return proxy_ != nullptr && proxy_->SetGroup(group_name);
}

bool CProcNode::GetGroup(char* buffer, uint32_t* length) {
  ORV_TRACE_SCOPE("CProcNode::GetGroup");
  return proxy_ != nullptr && proxy_->GetGroup(buffer, length);
}

}  // namespace orv
