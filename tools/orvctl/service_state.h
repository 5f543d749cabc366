// What the machine shows of the state service, read-only and without taking
// a lock: its presence mutex, the node records of a group (the service's and
// every other used slot) and the UDP port it recorded. orvctl's failure
// reasons and its doctor read it. Windows only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "registry/node_table.h"

namespace orv {

struct ServiceView {
  bool node_registry = false;             // the group's node registry exists and checks
  std::vector<NodeRecord> service_nodes;  // its records of the service's module
  // Every used slot of it (node id not 0), with the slot's number.
  std::vector<std::pair<uint32_t, NodeRecord>> used_slots;
  bool port_registry = false;  // the group's client-server registry exists and checks
  uint32_t udp_port = 0;       // the port recorded there; 0 when none
};

ServiceView ReadServiceView(const std::string& group);

// Whether the state service's presence mutex exists (what both clients'
// IsServerAlive ask): opened and closed again at once.
bool ServiceMutexHeld();

}  // namespace orv
