// Arbitrary node segment images (4096 bytes, or a shorter view) under a
// sequence of registry operations: nothing may read or write outside the view.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "registry/node_table.h"

namespace orv {

namespace {

struct Ops {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  uint32_t Next() {
    uint32_t v = 0;
    for (int i = 0; i < 4 && at < size; ++i) v |= static_cast<uint32_t>(data[at++]) << (8 * i);
    return v;
  }
  bool Done() const { return at >= size; }
};

// Odd process ids run; a port is a live window of its process when its low
// bits match the process id.
NodeLiveness FuzzLiveness() {
  NodeLiveness liveness;
  liveness.process_alive = [](uint32_t pid, void*) { return (pid & 1) != 0; };
  liveness.port_alive = [](uint32_t port, uint32_t pid, void*) { return (port & 7) == pid; };
  return liveness;
}

// Every operation scans all 203 slots (a merge inserts each record of the
// image, a scan per record): a few of them per input reach every path, and
// more would only make each input slower.
constexpr size_t kMaxOps = 16;

}  // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  // Byte 0: view length (the whole segment, or a cut-off one). Byte 1: how
  // many operations of 20 bytes follow (at most kMaxOps). The rest is the
  // segment image.
  const size_t view_size = data[0] < 0xF0 ? NodeTable::kSegmentSize : (data[0] - 0xF0) * 300;
  size_t op_bytes = (data[1] % (kMaxOps + 1)) * 20;
  data += 2;
  size -= 2;
  if (op_bytes > size) op_bytes = size;
  Ops ops{data, op_bytes};
  data += op_bytes;
  size -= op_bytes;
  // Exactly view_size bytes on the heap, so ASan sees any step past the view.
  std::vector<uint8_t> image(view_size, 0);
  const size_t image_bytes = size < view_size ? size : view_size;
  if (image_bytes) std::memcpy(image.data(), data, image_bytes);

  NodeTable table(image.data(), image.size());
  NodeTable::Check(image.data(), static_cast<uint32_t>(image.size()));
  bool merged = false;
  while (!ops.Done()) {
    const uint32_t op = ops.Next() % 7;
    const uint32_t module = ops.Next() % 4, pid = ops.Next() % 8, port = ops.Next();
    uint32_t node_id = ops.Next() % 16;
    switch (op) {
      case 0: table.InsertData(module, pid, port, &node_id, FuzzLiveness()); break;
      case 1: table.RemoveData(node_id); break;
      case 2: table.CleanData(FuzzLiveness()); break;
      case 3: table.FindData(module, pid, port, &node_id, FuzzLiveness()); break;
      case 4:
        table.EnumSlots([](const NodeRecord* r, void* u) {
          return r->node_id != *static_cast<uint32_t*>(u);
        }, &node_id);
        break;
      case 5:
        table.UpdateSlots([](NodeRecord* r, void* u) {
          r->state ^= *static_cast<uint32_t*>(u) & 2;
          return true;
        }, &node_id);
        break;
      case 6: {
        // Merge this image into a fresh segment, as a move to another group
        // does; once per input, as the merge reads the whole image.
        if (merged) break;
        merged = true;
        const NodeTable old_table(static_cast<const uint8_t*>(image.data()), image.size());
        std::vector<uint8_t> fresh(NodeTable::kSegmentSize);
        NodeTable::Initialise(fresh.data(), static_cast<uint32_t>(fresh.size()));
        NodeTable target(fresh.data(), fresh.size());
        target.MergeRecords(old_table, FuzzLiveness());
        break;
      }
    }
  }
  return 0;
}

}  // namespace orv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orv::FuzzOneInput(data, size);
}
