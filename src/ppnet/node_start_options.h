// What a program passes to CProcNode::Start; five u32 in this order.
#pragma once

#include <cstdint>

namespace orv {

struct NodeStartOptions {
  uint32_t first = 0;   // not read by the node
  uint32_t second = 0;  // not read by the node
  // Milliseconds between heartbeats to this node's protector.
  uint32_t heartbeat_interval = 100;
  // Milliseconds between protection checks of this node's proteges.
  uint32_t protect_interval = 500;
  // Milliseconds to wait for a shared registry's lock; 0xFFFFFFFF waits forever.
  uint32_t lock_wait = 0xFFFFFFFFu;
};

}  // namespace orv
