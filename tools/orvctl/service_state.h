// What the registries of a group show of the state service, read-only and
// without taking a lock: its node records and the UDP port it recorded.
// orvctl's failure reasons and its doctor read it. Windows only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "registry/node_table.h"

namespace orv {

struct ServiceView {
  bool node_registry = false;             // the group's node registry exists and checks
  std::vector<NodeRecord> service_nodes;  // its records of the service's module
  bool port_registry = false;             // the group's client-server registry exists and checks
  uint32_t udp_port = 0;                  // the port recorded there; 0 when none
};

ServiceView ReadServiceView(const std::string& group);

}  // namespace orv
