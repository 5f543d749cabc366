// The node registry's segment: layout, header, and every scan and update of
// its 203 node slots, over a bounds-checked view of the segment. Free of
// <windows.h>; CNodeDataManager adds the named segment and the lock.
//
// Layout (little-endian 32-bit words): magic 0x50504E44, version 0x20001, 0,
// 0, size 4096; then 203 records of 20 bytes from offset 20 (node id, module,
// process id, port, state); 16 reserved bytes to 4096. Node id 0 = free slot.
#pragma once

#include <cstddef>
#include <cstdint>

#include "registry/segment_span.h"

namespace orv {

// One node slot, as read out of the segment (a copy, never the segment's
// bytes themselves).
struct NodeRecord {
  uint32_t node_id;
  uint32_t module;
  uint32_t process_id;
  uint32_t port;
  uint32_t state;  // 0 live; 2 process died, its protector restarts it
};

// What the table asks the system about the processes and ports its records
// name. Both tests get `context`.
struct NodeLiveness {
  // Whether a process id names a running process; true when in doubt. Null:
  // no process counts as running.
  bool (*process_alive)(uint32_t process_id, void* context) = nullptr;
  // Whether `port` is still a live receiver window of `process_id`. Null: no
  // port counts as live.
  bool (*port_alive)(uint32_t port, uint32_t process_id, void* context) = nullptr;
  void* context = nullptr;
};
// Visitors get one slot and the caller's data; false stops the walk.
using NodeEnumVisitor = bool (*)(const NodeRecord* record, void* user_data);
using NodeUpdateVisitor = bool (*)(NodeRecord* record, void* user_data);

class NodeTable {
 public:
  static constexpr uint32_t kSegmentSize = 4096;
  static constexpr uint32_t kMagic = 0x50504E44;  // "DNPP"
  static constexpr uint32_t kVersion = 0x20001;
  static constexpr uint32_t kSizeOffset = 16;
  static constexpr uint32_t kRecordsOffset = 20;
  static constexpr uint32_t kRecordSize = 20;
  static constexpr uint32_t kSlotCount = 203;
  static constexpr uint32_t kStateLive = 0;
  static constexpr uint32_t kStateRestarting = 2;
  static constexpr int kNoSlot = -1;

  // Writable table; `view` may be null (then every operation fails).
  NodeTable(uint8_t* view, size_t size);
  // Read-only table: every write fails.
  NodeTable(const uint8_t* view, size_t size);

  // Initialiser and checker of the segment (they fit SharedSegmentInit and
  // SharedSegmentCheck).
  static void Initialise(uint8_t* view, uint32_t size);
  static bool Check(const uint8_t* view, uint32_t size);

  bool ReadSlot(uint32_t slot, NodeRecord* record) const;
  bool WriteSlot(uint32_t slot, const NodeRecord& record);

  // The node's own earlier record, else the last slot with its node id, else
  // the first free slot; kNoSlot when none. A restarting own record hands its
  // node id over through `node_id`.
  //
  // A live record of the same module and process is the node's own earlier
  // record only when its port is the node's port or no longer a live window
  // of the process (a record its last life left behind). One whose port is
  // another live window of the process belongs to another node of that
  // process (two clients in one program): that slot is never taken.
  int FindData(uint32_t module, uint32_t process_id, uint32_t port, uint32_t* node_id,
               const NodeLiveness& liveness) const;
  // FindData, cleaning once when no slot is found, then writes the record live.
  bool InsertData(uint32_t module, uint32_t process_id, uint32_t port, uint32_t* node_id,
                  const NodeLiveness& liveness);
  // Frees the slots of processes that are not alive; restarting records and
  // records without a process id stay.
  void CleanData(const NodeLiveness& liveness);
  // Frees the first slot with the node id, if any.
  void RemoveData(uint32_t node_id);
  // Every slot in order, free ones included, until the visitor says stop.
  // False when there is no view to walk.
  bool EnumSlots(NodeEnumVisitor visitor, void* user_data) const;
  // The same with writable records; what a visitor changed is written back.
  bool UpdateSlots(NodeUpdateVisitor visitor, void* user_data);
  // Inserts every used slot of `old_table` (a checked 4096-byte segment) in
  // order; false at the first that fails or whose node id would change.
  bool MergeRecords(const NodeTable& old_table, const NodeLiveness& liveness);

  bool HasView() const { return reader_.Size() != 0; }

 private:
  static size_t SlotOffset(uint32_t slot) { return kRecordsOffset + slot * kRecordSize; }

  SegmentReader reader_;
  SegmentWriter writer_;  // empty for a read-only table
};

}  // namespace orv
