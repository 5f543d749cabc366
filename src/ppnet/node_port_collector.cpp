#include "ppnet/node_port_collector.h"

#include "diag/tracer.h"

namespace orv {

bool NodePortCollector::Visit(const NodeRecord* record, void* self) {
  auto* collector = static_cast<NodePortCollector*>(self);
  if (record == nullptr || collector == nullptr) return false;
  if (collector->node_id_ != 0) {
    if (record->node_id != collector->node_id_) return true;
    collector->collected_.push_back(record->port);
    return false;
  }
  if (collector->module_ != 0) {
    if (record->module == collector->module_) collector->collected_.push_back(record->port);
    return true;
  }
  if (record->port != 0) collector->collected_.push_back(record->port);
  return true;
}

void NodePortCollector::AppendTo(const char* group_name, std::vector<uint32_t>* ports) const {
  ORV_TRACE_NAME("CProcNodeProxyImpl::_GetGroupPorts");
  for (size_t i = 0; i < collected_.size(); ++i) {
    if (collected_[i] != 0) {
      ports->push_back(collected_[i]);
    } else {
      ORV_LOG(kTraceWarning, "[!PP-PNPI-GP!] %s,%u\n", group_name ? group_name : "",
              static_cast<unsigned>(i));
    }
  }
}

}  // namespace orv
