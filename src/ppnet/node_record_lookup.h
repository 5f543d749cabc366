// The process id and port a node registry records for a node id, shared by
// the light responder (which protege still runs) and the node proxy (where a
// message to one node goes).
#pragma once

#include <cstdint>

namespace orv {

class CNodeDataManager;

struct NodeRecordLookup {
  uint32_t process_id = 0;
  uint32_t port = 0;
};

// Calling thread: the first slot holding `node_id`; zeros when none does.
// The walk takes no lock, as every reader of the node registry's slots.
NodeRecordLookup FindNodeRecord(CNodeDataManager& registry, uint32_t node_id);

}  // namespace orv
