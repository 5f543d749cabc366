#include "ppnet/node_record_lookup.h"

#include "registry/node_data_manager.h"

namespace orv {

namespace {

struct Search {
  uint32_t node_id;
  NodeRecordLookup found;
};

// Runs on the calling thread, inside the registry walk.
bool FindFirst(const NodeRecord* record, void* user_data) {
  auto* search = static_cast<Search*>(user_data);
  if (record->node_id != search->node_id) return true;
  search->found.process_id = record->process_id;
  search->found.port = record->port;
  return false;
}

}  // namespace

NodeRecordLookup FindNodeRecord(CNodeDataManager& registry, uint32_t node_id) {
  Search search = {node_id, {}};
  registry.EnumData(&FindFirst, &search);
  return search.found;
}

}  // namespace orv
