#include "service_state.h"

#include <windows.h>

#include "base/kernel_object_names.h"
#include "base/meeting_point.h"
#include "base/scoped_handle.h"
#include "registry/client_server_data_layout.h"
#include "registry/client_server_data_manager.h"
#include "registry/node_data_manager.h"
#include "toolkit/read_only_segment.h"

namespace orv {

ServiceView ReadServiceView(const std::string& group) {
  ServiceView view;
  CNodeDataManager nodes;
  if (nodes.Open(group.c_str())) {
    view.node_registry = true;
    struct Walk {
      ServiceView* view;
      uint32_t slot;
    } walk{&view, 0};
    nodes.EnumData(
        [](const NodeRecord* record, void* user) {
          Walk* w = static_cast<Walk*>(user);
          if (record->node_id != 0) {
            w->view->used_slots.emplace_back(w->slot, *record);
            if (record->module == kServiceModule) w->view->service_nodes.push_back(*record);
          }
          ++w->slot;
          return true;
        },
        &walk);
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

bool ServiceMutexHeld() {
  ScopedHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, kServiceMutexName));
  return mutex.Valid();
}

}  // namespace orv
