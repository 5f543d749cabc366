// The ports a message goes to, chosen from any node registry image as a
// node's send does (NodePortCollector over the registry walk): for a node id,
// the port of the first record with that id; else for a module, the port of
// every record of that module; else every port that is not 0. Checked
// against a plain walk of the slots; no port 0 is ever handed on.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ppnet/node_port_collector.h"
#include "registry/node_table.h"

namespace orv {

int FuzzOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Byte 0 and 1 pick the node id and the module to address: 0, or the value
  // a slot of the image holds (else they would almost never match).
  const uint8_t pick_id = data[0], pick_module = data[1];
  std::vector<uint8_t> image(NodeTable::kSegmentSize, 0);
  const size_t image_bytes = size - 2 < image.size() ? size - 2 : image.size();
  if (image_bytes) std::memcpy(image.data(), data + 2, image_bytes);
  const NodeTable table(static_cast<const uint8_t*>(image.data()), image.size());

  std::vector<NodeRecord> slots(NodeTable::kSlotCount);
  for (uint32_t i = 0; i < NodeTable::kSlotCount; ++i) {
    if (!table.ReadSlot(i, &slots[i])) __builtin_trap();
  }
  const uint32_t node_id = pick_id < 0x80 ? 0 : slots[pick_id % NodeTable::kSlotCount].node_id;
  const uint32_t module = pick_module < 0x80 ? 0 : slots[pick_module % NodeTable::kSlotCount].module;

  std::vector<uint32_t> expected;
  for (const NodeRecord& r : slots) {
    if (node_id != 0) {
      if (r.node_id != node_id) continue;
      expected.push_back(r.port);
      break;
    }
    if (module != 0 ? r.module == module : r.port != 0) expected.push_back(r.port);
  }

  NodePortCollector collector(node_id, module);
  if (!table.EnumSlots(&NodePortCollector::Visit, &collector)) __builtin_trap();
  if (collector.Collected() != expected) __builtin_trap();
  std::vector<uint32_t> ports = {7};  // appended to, as the sender's list of several groups
  collector.AppendTo("GROUP", &ports);
  size_t at = 1;
  for (uint32_t port : expected) {
    if (port == 0) continue;
    if (at >= ports.size() || ports[at++] != port) __builtin_trap();
  }
  if (at != ports.size() || ports[0] != 7) __builtin_trap();
  return 0;
}

}  // namespace orv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orv::FuzzOneInput(data, size);
}
