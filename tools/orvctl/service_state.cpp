#include "service_state.h"

#include "base/meeting_point.h"
#include "read_only_segment.h"
#include "registry/client_server_data_layout.h"
#include "registry/client_server_data_manager.h"
#include "registry/node_data_manager.h"

namespace orv {

ServiceView ReadServiceView(const std::string& group) {
  ServiceView view;
  CNodeDataManager nodes;
  if (nodes.Open(group.c_str())) {
    view.node_registry = true;
    nodes.EnumData(
        [](const NodeRecord* record, void* user) {
          if (record->node_id != 0 && record->module == kServiceModule)
            static_cast<ServiceView*>(user)->service_nodes.push_back(*record);
          return true;
        },
        &view);
  }
  ReadOnlySegment ports;
  std::string error;
  if (ports.Open(group + "@" + CClientServerDataManager::kDataSuffix,
                 client_server_data::kSegmentSize, client_server_data::CheckHeader,
                 "client-server registry", &error)) {
    view.port_registry = true;
    view.udp_port = client_server_data::ReadPort(ports.Reader());
  }
  return view;
}

}  // namespace orv
