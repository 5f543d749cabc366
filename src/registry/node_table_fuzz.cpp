// Arbitrary node segment images (4096 bytes, or a shorter view) under a
// sequence of registry operations: nothing may read or write outside the view,
// the segment check accepts exactly the images whose header bytes are the
// node segment's, and each operation leaves the slots as it promises. The
// slots are read back from the image's bytes here, not through the table.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "registry/node_table.h"
#include "support/fuzz_check.h"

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

bool Alive(uint32_t pid) { return (pid & 1) != 0; }

uint32_t Word(const std::vector<uint8_t>& image, size_t at) {
  return image[at] | image[at + 1] << 8 | image[at + 2] << 16 | static_cast<uint32_t>(image[at + 3]) << 24;
}

bool Same(const NodeRecord& a, const NodeRecord& b) {
  return a.node_id == b.node_id && a.module == b.module && a.process_id == b.process_id &&
         a.port == b.port && a.state == b.state;
}

bool Same(const std::vector<NodeRecord>& a, const std::vector<NodeRecord>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!Same(a[i], b[i])) return false;
  }
  return true;
}

// The slots that lie wholly inside the view, decoded from its bytes.
std::vector<NodeRecord> SlotsOf(const std::vector<uint8_t>& image) {
  std::vector<NodeRecord> slots;
  for (size_t at = NodeTable::kRecordsOffset;
       slots.size() < NodeTable::kSlotCount && at + NodeTable::kRecordSize <= image.size();
       at += NodeTable::kRecordSize) {
    slots.push_back({Word(image, at), Word(image, at + 4), Word(image, at + 8),
                     Word(image, at + 12), Word(image, at + 16)});
  }
  return slots;
}

// The header a node segment starts with, byte by byte: magic "DNPP"
// (0x50504E44), version 0x20001, two zero words, size 4096.
bool HasNodeHeader(const std::vector<uint8_t>& image) {
  static const uint8_t kHeader[] = {0x44, 0x4E, 0x50, 0x50, 0x01, 0x00, 0x02, 0x00};
  static const uint8_t kSize[] = {0x00, 0x10, 0x00, 0x00};
  return image.size() >= 4096 && std::memcmp(image.data(), kHeader, sizeof kHeader) == 0 &&
         std::memcmp(image.data() + 16, kSize, sizeof kSize) == 0;
}

constexpr NodeRecord kFree = {0, 0, 0, 0, 0};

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
  ORV_FUZZ_CHECK(NodeTable::Check(image.data(), static_cast<uint32_t>(image.size())) ==
             HasNodeHeader(image));
  bool merged = false;
  while (!ops.Done()) {
    const uint32_t op = ops.Next() % 7;
    const uint32_t module = ops.Next() % 4, pid = ops.Next() % 8, port = ops.Next();
    uint32_t node_id = ops.Next() % 16;
    const std::vector<NodeRecord> before = SlotsOf(image);
    switch (op) {
      case 0:
        if (table.InsertData(module, pid, port, &node_id, FuzzLiveness())) {
          // The record is in a slot, live, under the node id handed back.
          const NodeRecord written = {node_id, module, pid, port, NodeTable::kStateLive};
          bool found = false;
          for (const NodeRecord& r : SlotsOf(image)) found = found || Same(r, written);
          ORV_FUZZ_CHECK(found);
        }
        break;
      case 1: {
        // The first slot of the node id is freed, nothing else changes.
        table.RemoveData(node_id);
        std::vector<NodeRecord> expected = before;
        for (NodeRecord& r : expected) {
          if (r.node_id == node_id) {
            r = kFree;
            break;
          }
        }
        ORV_FUZZ_CHECK(Same(SlotsOf(image), expected));
        break;
      }
      case 2: {
        // Exactly the slots of dead processes are freed; restarting records
        // and records without a process id stay.
        table.CleanData(FuzzLiveness());
        std::vector<NodeRecord> expected = before;
        for (NodeRecord& r : expected) {
          if (r.process_id != 0 && r.state != NodeTable::kStateRestarting && !Alive(r.process_id))
            r = kFree;
        }
        ORV_FUZZ_CHECK(Same(SlotsOf(image), expected));
        break;
      }
      case 3: {
        const int slot = table.FindData(module, pid, port, &node_id, FuzzLiveness());
        ORV_FUZZ_CHECK(slot == NodeTable::kNoSlot ||
                   (slot >= 0 && static_cast<size_t>(slot) < before.size()));
        ORV_FUZZ_CHECK(Same(SlotsOf(image), before));  // a find writes nothing
        break;
      }
      case 4: {
        // Every slot in order until the visitor stops at the node id.
        struct Walk {
          uint32_t stop_at;
          std::vector<NodeRecord> seen;
        } walk{node_id, {}};
        const bool walked = table.EnumSlots([](const NodeRecord* r, void* u) {
          auto* w = static_cast<Walk*>(u);
          w->seen.push_back(*r);
          return r->node_id != w->stop_at;
        }, &walk);
        ORV_FUZZ_CHECK(walked == !image.empty());  // false only without a view
        std::vector<NodeRecord> expected;
        for (const NodeRecord& r : before) {
          expected.push_back(r);
          if (r.node_id == node_id) break;
        }
        ORV_FUZZ_CHECK(Same(walk.seen, expected));
        break;
      }
      case 5: {
        // What the visitor changed is written back, in every slot.
        const bool updated = table.UpdateSlots([](NodeRecord* r, void* u) {
          r->state ^= *static_cast<uint32_t*>(u) & 2;
          return true;
        }, &node_id);
        ORV_FUZZ_CHECK(updated == !image.empty());  // false only without a view
        std::vector<NodeRecord> expected = before;
        for (NodeRecord& r : expected) r.state ^= node_id & 2;
        ORV_FUZZ_CHECK(Same(SlotsOf(image), expected));
        break;
      }
      case 6: {
        // Merge this image into a fresh segment, as a move to another group
        // does; once per input, as the merge reads the whole image.
        if (merged) break;
        merged = true;
        const NodeTable old_table(static_cast<const uint8_t*>(image.data()), image.size());
        std::vector<uint8_t> fresh(NodeTable::kSegmentSize);
        NodeTable::Initialise(fresh.data(), static_cast<uint32_t>(fresh.size()));
        NodeTable target(fresh.data(), fresh.size());
        if (target.MergeRecords(old_table, FuzzLiveness())) {
          // Every used slot of the old image is in the new one, as it was
          // and live, unless a later one took its place: one of the same
          // node id, or of the same module and process (the record an
          // earlier life left behind).
          const std::vector<NodeRecord> now = SlotsOf(fresh);
          for (size_t i = 0; i < before.size(); ++i) {
            const NodeRecord& old = before[i];
            if (old.node_id == 0) continue;
            bool replaced = false;
            for (size_t j = i + 1; j < before.size(); ++j) {
              const NodeRecord& later = before[j];
              replaced = replaced || (later.node_id != 0 &&
                                      (later.node_id == old.node_id ||
                                       (later.module == old.module &&
                                        later.process_id == old.process_id)));
            }
            if (replaced) continue;
            const NodeRecord moved = {old.node_id, old.module, old.process_id, old.port,
                                      NodeTable::kStateLive};
            bool found = false;
            for (const NodeRecord& r : now) found = found || Same(r, moved);
            ORV_FUZZ_CHECK(found);
          }
        }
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
