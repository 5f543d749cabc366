#include "ppnet/proc_node_proxy_impl.h"

#include <windows.h>

#include <cstring>
#include <set>

#include "base/address_bits.h"
#include "channel/data_transmition_event.h"
#include "channel/message_request_data.h"
#include "diag/tracer.h"
#include "message/in_message.h"
#include "ppnet/node_port_collector.h"
#include "ppnet/node_record_lookup.h"
#include "ppnet/proc_node.h"
#include "ppnet/protected_process_record.h"
#include "process/process_util.h"

namespace orv {

namespace {

// Runs on the calling thread, inside the group registry walk. A name that
// several directory segments hold is kept once, so that no node gets a
// message twice.
bool CollectGroupName(const char* name, void* user_data) {
  if (name != nullptr && *name) static_cast<std::set<std::string>*>(user_data)->insert(name);
  return true;
}

}  // namespace

CProcNodeProxyImpl::~CProcNodeProxyImpl() {
  responder_.Stop();
}

bool CProcNodeProxyImpl::InitializeProxy(CProcNode* node) {
  ORV_TRACE_SCOPE("CProcNodeProxyImpl::InitializeProxy");
  if (node == nullptr) {
    ORV_LOG(kTraceError, "[!PP-PNPI-IP!] Invalid Data,%08x", AddressBits(node));
    return false;
  }
  return responder_.Init(node, &base_data_, &node_registry_, &group_registry_);
}

bool CProcNodeProxyImpl::RegisterNode(const char* group_name, uint32_t module,
                                      uint32_t process_id, const NodeStartOptions* options) {
  ORV_TRACE_SCOPE("CProcNodeProxyImpl::RegisterNode");
  if (module == 0 || process_id == 0) {
    ORV_LOG(kTraceError, "[!PP-PNPI-RGN!] Invalid Data,%u,%u", module, process_id);
    return false;
  }
  ORV_LOG(kTraceWarning, "[!PP-PNPI-RGN!] module = %u,pid = %u\n", module, process_id);
  if (options != nullptr) {
    lock_wait_ = options->lock_wait;
    ORV_LOG(kTraceInfo, "%d %d %d", static_cast<int>(options->heartbeat_interval),
            static_cast<int>(options->protect_interval), static_cast<int>(options->lock_wait));
  }
  if (!group_registry_.init(lock_wait_)) return false;
  uint32_t port = 0;
  if (!responder_.Start(options, &port)) return false;
  ORV_LOG(kTraceWarning, "[!PP-PNPI-RGN!] module = %u,pid = %u,port = %u\n", module,
          process_id, port);
  // The port serves as the node id until the node registry assigns one.
  base_data_.node_id = port;
  base_data_.module = module;
  base_data_.process_id = process_id;
  base_data_.port = port;
  if (group_name != nullptr) SetGroup(group_name);
  return true;
}

bool CProcNodeProxyImpl::RevokeNode() {
  ORV_TRACE_SCOPE("CProcNodeProxyImpl::RevokeNode");
  ORV_LOG(kTraceWarning, "[!PP-PNPI-RVN!]\n");
  responder_.Stop();
  _ResetGroup();
  peers_.Clear();
  base_data_ = NodeBaseData();
  return true;
}

bool CProcNodeProxyImpl::SetGroup(const char* group_name) {
  ORV_TRACE_SCOPE("CProcNodeProxyImpl::SetGroup");
  if (group_name == nullptr) return false;
  _SetGroup(group_name);
  return true;
}

void CProcNodeProxyImpl::_SetGroup(const char* group_name) {
  ORV_TRACE_SCOPE("CProcNodeProxyImpl::_SetGroup");
  ORV_LOG(kTraceWarning, "[!PP-PNPI-SG!] %s", group_name);
  if (!group_name_.empty()) group_registry_.reset();
  group_registry_.set(group_name);
  node_registry_.Init(group_name, lock_wait_);
  user_registry_.Init(group_name, lock_wait_);
  group_name_ = group_name;
  ORV_LOG(kTraceInfo, "[!PP-PNPI-SG!] %u,%u,%u,%u", base_data_.node_id, base_data_.module,
          base_data_.process_id, base_data_.port);
  uint32_t node_id = base_data_.node_id;
  registered_ =
      node_registry_.Insert(base_data_.module, base_data_.process_id, base_data_.port, node_id);
  base_data_.node_id = node_id;
}

void CProcNodeProxyImpl::_ResetGroup() {
  ORV_TRACE_SCOPE("CProcNodeProxyImpl::_ResetGroup");
  if (group_name_.empty()) return;
  node_registry_.Remove(base_data_.node_id);
  registered_ = false;
  node_registry_.Clear();
  user_registry_.Clear();
  group_registry_.reset();
  group_name_.clear();
}

bool CProcNodeProxyImpl::SendData(INMessage* message, uint32_t node_id, uint32_t module,
                                  const char* group_name, SendMode mode,
                                  SentToProcesses* sent_to) {
  ORV_TRACE_SCOPE("CProcNodeProxyImpl::SendData");
  ORV_LOG(kTraceInfo, "[!PP-PNPI-SD!] id = %u,module = %u\n", node_id, module);
  if (message == nullptr) {
    ORV_LOG(kTraceError, "[!PP-PNPI-SD!] Invalid Data,%08x\n", AddressBits(message));
    return false;
  }
  const uint8_t* image = message->GetData();
  const uint32_t size = message->GetSize();
  // A user record carries at most kMaxDataLength bytes; a longer message
  // would go out empty.
  if (image == nullptr || size == 0 || size > DataTransmitionEvent::kMaxDataLength) {
    ORV_LOG(kTraceError, "[!PP-PNPI-SD!] Invalid Data,%08x,%u\n", AddressBits(image), size);
    return false;
  }
  const uint32_t own_id = base_data_.node_id;
  const uint32_t own_module = base_data_.module;
  if (own_id == 0 || own_module == 0) {
    ORV_LOG(kTraceError, "[!PP-PNPI-SD!] get base data failed,%u,%u\n", own_id, own_module);
    return false;
  }
  ORV_LOG(kTraceInfo, "[!PP-PNPI-SD!] command: %u, sequence: %u, is response: %s",
          message->GetCommand(), message->GetSequence(),
          message->IsResponse() ? "true" : "false");
  message->SetSourceId(own_id);
  message->SetSourceModule(own_module);
  std::vector<uint32_t> ports;
  _GetPorts(node_id, module, group_name, &ports);
  DataTransmitionEvent event(message->GetData(), message->GetSize());
  // A request that no port took is no request sent: its caller must not
  // wait for an answer.
  bool taken = false;
  for (uint32_t port : ports) {
    if (mode == SendMode::kNotAwaited && peers_.IsHung(port)) {
      ORV_LOG(kTraceWarning, "[!PP-PNPI-SD!] port %08x did not answer,skipped\n", port);
      continue;
    }
    const CMessageWndSender::SendResult result =
        sender_.SendDataByPortSyncResult(event.GetData(), event.GetSize(), port);
    peers_.NoteResult(port, result);
    if (result == CMessageWndSender::SendResult::kRefused) continue;
    taken = true;
    if (sent_to != nullptr) sent_to->Add(peers_.ProcessOf(port));
  }
  return taken;
}

void CProcNodeProxyImpl::_GetPorts(uint32_t node_id, uint32_t module, const char* group_name,
                                   std::vector<uint32_t>* ports) {
  ORV_TRACE_SCOPE("CProcNodeProxyImpl::_GetPorts");
  ports->clear();
  if (group_name != nullptr && *group_name) {
    _GetGroupPorts(node_id, module, group_name, ports);
  } else if (node_id != 0) {
    ports->push_back(FindNodeRecord(node_registry_, node_id).port);
  } else {
    std::set<std::string> names;
    group_registry_.enum_data(&CollectGroupName, &names);
    for (const std::string& name : names) _GetGroupPorts(0, module, name.c_str(), ports);
  }
}

bool CProcNodeProxyImpl::_GetGroupPorts(uint32_t node_id, uint32_t module,
                                        const char* group_name, std::vector<uint32_t>* ports) {
  ORV_TRACE_SCOPE("CProcNodeProxyImpl::_GetGroupPorts");
  if (group_name == nullptr || !*group_name) return false;
  // The node's own group: the registry the node holds maps the very segment
  // a temporary manager would open by this name (the node's handle keeps it
  // alive), and both read it without the lock; the header check is the one
  // the opening would make, so a damaged segment still takes the long way
  // and logs its refusal. The node's registry may be moved or closed by
  // another thread meanwhile; then the long way runs too. At Trace the long
  // way always runs, so that the log shows every step.
  if (Tracer::Level() < kTraceTrace) {
    NodePortCollector collector(node_id, module);
    if (node_registry_.EnumDataIn(group_name, &NodePortCollector::Visit, &collector)) {
      ORV_LOG(kTraceInfo, "name = %s", group_name);
      collector.AppendTo(group_name, ports);
      return true;
    }
  }
  CNodeDataManager registry;
  ORV_LOG(kTraceInfo, "name = %s", group_name);
  if (!registry.Open(group_name)) {
    ORV_LOG(kTraceInfo, "[!PP-PNPI-GP!] %s\n", group_name);
    return false;
  }
  NodePortCollector collector(node_id, module);
  registry.EnumData(&NodePortCollector::Visit, &collector);
  collector.AppendTo(group_name, ports);
  registry.Clear();
  return true;
}

bool CProcNodeProxyImpl::SetNodeAttribute(const void* attribute) {
  ORV_TRACE_SCOPE("CProcNodeProxyImpl::SetNodeAttribute");
  const uint32_t own_id = base_data_.node_id;
  if (attribute == nullptr || own_id == 0) {
    ORV_LOG(kTraceWarning, "[!PP-PNPI-SNA!] Invalid Data,%08x,%u,%u", AddressBits(attribute),
            own_id, static_cast<unsigned>(GetCurrentProcessId()));
    return false;
  }
  ProtectedProcessRecord record;
  record.protege_id = own_id;
  std::memcpy(&record.protector_id, attribute, sizeof record.protector_id);
  record.protege_process_id = GetCurrentProcessId();
  uint8_t bytes[ProtectedProcessRecord::kSize];
  record.Write(bytes);
  responder_.PostMessageW(new MessageRequestData(bytes, sizeof bytes));
  return true;
}

bool CProcNodeProxyImpl::GetNodeProcessData(uint32_t node_id, uint32_t* process_id) {
  ORV_TRACE_SCOPE("CProcNodeProxyImpl::GetNodeProcessData");
  ORV_LOG(kTraceInfo, "[!PP-PNPI-GNPD!] id = %u\n", node_id);
  if (process_id == nullptr || node_id == 0) {
    ORV_LOG(kTraceWarning, "[!PP-PNPI-GNPD!] Invalid Data,%08x,%u", AddressBits(process_id),
            node_id);
    return false;
  }
  *process_id = 0;
  if (!node_registry_.IsOpen()) {
    ORV_LOG(kTraceWarning, "[!PP-PNPI-GNPD!] Data Close");
    return false;
  }
  const NodeRecordLookup lookup = FindNodeRecord(node_registry_, node_id);
  ORV_LOG(kTraceInfo, "[!PP-PNPI-GNPD!] id = %u,pid = %u\n", node_id, lookup.process_id);
  if (lookup.process_id != 0 && CProcessUtil::IsProcessAlive3(lookup.process_id)) {
    *process_id = lookup.process_id;
    return true;
  }
  ORV_LOG(kTraceWarning, "[!PP-PNPI-GNPD!] data failed,id = %u,pid = %u\n", node_id,
          lookup.process_id);
  return false;
}

bool CProcNodeProxyImpl::InsertUserData(const char* key, const void* data, uint32_t length) {
  ORV_TRACE_SCOPE("CProcNodeProxyImpl::InsertUserData");
  ORV_LOG(kTraceInfo, "[!PP-PNPI-IUD!] key = %s\n", key ? key : "");
  if (group_name_.empty() || key == nullptr || data == nullptr || length == 0) return false;
  return user_registry_.Insert(key, data, length);
}

bool CProcNodeProxyImpl::RemoveUserData(const char* key) {
  ORV_TRACE_SCOPE("CProcNodeProxyImpl::RemoveUserData");
  ORV_LOG(kTraceInfo, "[!PP-PNPI-RUD!] key = %s\n", key ? key : "");
  if (group_name_.empty() || key == nullptr) return false;
  return user_registry_.Remove(key);
}

bool CProcNodeProxyImpl::FindUserData(const char* key, void* buffer, uint32_t* length) {
  ORV_TRACE_SCOPE("CProcNodeProxyImpl::FindUserData");
  if (key == nullptr || length == nullptr) return false;
  ORV_LOG(kTraceInfo, "[!PP-PNPI-FUD!] key = %s\n", key);
  if (group_name_.empty()) return false;
  uint32_t needed = 0;
  user_registry_.Find(key, nullptr, &needed);
  if (needed == 0) {
    ORV_LOG(kTraceWarning, "[!PP-PNPI-FUD!] Find Failed,Key = %s", key);
    return false;
  }
  if (buffer != nullptr && *length >= needed) {
    uint32_t size = needed;
    const bool found = user_registry_.Find(key, buffer, &size);
    *length = needed;
    return found;
  }
  *length = needed;
  return false;
}

uint32_t CProcNodeProxyImpl::GetNodeID() {
  return base_data_.node_id;
}

bool CProcNodeProxyImpl::GetGroup(char* buffer, uint32_t* length) {
  ORV_TRACE_SCOPE("CProcNodeProxyImpl::GetGroup");
  if (group_name_.empty() || length == nullptr) return false;
  const uint32_t needed = static_cast<uint32_t>(group_name_.size());
  if (buffer != nullptr && *length >= needed) {
    std::memcpy(buffer, group_name_.data(), needed);
    *length = needed;
    return true;
  }
  *length = needed;
  return false;
}

}  // namespace orv
