// Test support: one group's node registry seen from outside the nodes, as the
// tests and helper programs check it: its records, read without the lock as
// every reader of the slots does. Runs on the caller's thread; the caller
// links orv_registry. Test-only.
//
//   const NodeRecord record = NodeRecordOfProcess("GROUPQUICK200", pid);
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "registry/node_data_manager.h"

namespace orv {

// The group's records that `keep` accepts, in slot order, free slots left
// out; none when the group has no registry.
inline std::vector<NodeRecord> NodeRecordsOf(const std::string& group,
                                             const std::function<bool(const NodeRecord&)>& keep) {
  struct Walk {
    const std::function<bool(const NodeRecord&)>* keep;
    std::vector<NodeRecord> found;
  } walk = {&keep, {}};
  CNodeDataManager registry;
  if (!registry.Open(group.c_str())) return walk.found;
  registry.EnumData(
      [](const NodeRecord* record, void* data) {
        auto* w = static_cast<Walk*>(data);
        if (record->node_id != 0 && (*w->keep)(*record)) w->found.push_back(*record);
        return true;
      },
      &walk);
  return walk.found;
}

// The group's first record of a process; node id 0 when it has none.
inline NodeRecord NodeRecordOfProcess(const std::string& group, uint32_t process_id) {
  const std::vector<NodeRecord> found =
      NodeRecordsOf(group, [&](const NodeRecord& record) { return record.process_id == process_id; });
  return found.empty() ? NodeRecord{} : found.front();
}

}  // namespace orv
