// Which ports of one group's node registry a message goes to: visits the
// registry's records in order and collects, for a node id other than 0, the
// port of the first record with that id (then stops); else for a module other
// than 0, the port of every record of that module; else every port that is
// not 0. Platform-free; the registry walk hands it copies of the records.
#pragma once

#include <cstdint>
#include <vector>

#include "registry/node_table.h"

namespace orv {

class NodePortCollector {
 public:
  NodePortCollector(uint32_t node_id, uint32_t module) : node_id_(node_id), module_(module) {}

  // Fits NodeEnumVisitor; `self` is the collector. False stops the walk.
  static bool Visit(const NodeRecord* record, void* self);

  // Appends every collected port that is not 0 to `ports`; a collected port of
  // 0 is logged with the group name and its position among those collected.
  void AppendTo(const char* group_name, std::vector<uint32_t>* ports) const;

  const std::vector<uint32_t>& Collected() const { return collected_; }

 private:
  uint32_t node_id_;
  uint32_t module_;
  // At most one entry per registry slot.
  std::vector<uint32_t> collected_;
};

}  // namespace orv
