// A node's own identity in the window-message network. All zero before the
// node starts and after it stops.
#pragma once

#include <cstdint>

namespace orv {

struct NodeBaseData {
  uint32_t node_id = 0;
  uint32_t module = 0;
  uint32_t process_id = 0;
  // The handle value of the node's receiver window.
  uint32_t port = 0;
};

}  // namespace orv
