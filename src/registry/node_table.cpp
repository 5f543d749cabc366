/*
 * Keeps node records in numbered slots of a byte view, reaching its words through the
 * bounds-checked reader and writer. Scans copy one slot at a time with ReadSlot and end at the
 * first that cannot be read. On an insert, FindData picks a slot, CleanData makes room if there is
 * none, and WriteSlot stores the record. Nothing here takes a lock, so callers sharing the view
 * must hold one across a whole call.
 */
#include "registry/node_table.h"

#include "diag/tracer.h"

namespace orv {

NodeTable::NodeTable(uint8_t* view, size_t size) : reader_(view, size), writer_(view, size) {}

// The empty writer makes the table read-only: its size of 0 fails the range check in WriteSlot and
// the first test in UpdateSlots.
NodeTable::NodeTable(const uint8_t* view, size_t size)
    : reader_(view, size), writer_(nullptr, 0) {}

void NodeTable::Initialise(uint8_t* view, uint32_t size) {
  SegmentWriter w(view, size);
  // Zeroing comes first, as it would wipe the header; it also gives each slot node id 0, which
  // marks it free.
  w.Fill(0, 0, w.Size());
  w.SetU32(0, kMagic);
  w.SetU32(4, kVersion);
  w.SetU32(kSizeOffset, kSegmentSize);
}

bool NodeTable::Check(const uint8_t* view, uint32_t size) {
  SegmentReader r(view, size);
  uint32_t magic = 0, version = 0, segment_size = 0;
  return r.Has(0, kSegmentSize) && r.U32(0, &magic) && r.U32(4, &version) &&
         r.U32(kSizeOffset, &segment_size) && magic == kMagic && version == kVersion &&
         segment_size == kSegmentSize;
}

bool NodeTable::ReadSlot(uint32_t slot, NodeRecord* record) const {
  if (slot >= kSlotCount) return false;
  // One checked copy of the slot, then its words from the copy: every scan
  // reads all 203 slots, so this is where the registry spends its time.
  uint8_t bytes[kRecordSize];
  if (!reader_.Read(SlotOffset(slot), bytes, sizeof bytes)) return false;
  const SegmentReader copy(bytes, sizeof bytes);
  record->node_id = copy.U32Or0(0);
  record->module = copy.U32Or0(4);
  record->process_id = copy.U32Or0(8);
  record->port = copy.U32Or0(12);
  record->state = copy.U32Or0(16);
  return true;
}

bool NodeTable::WriteSlot(uint32_t slot, const NodeRecord& record) {
  if (slot >= kSlotCount) return false;
  const size_t at = SlotOffset(slot);
  // The whole record is checked before its first word is written, so a slot cut off by the view's
  // end is refused, not half filled.
  if (!writer_.Has(at, kRecordSize)) return false;
  return writer_.SetU32(at, record.node_id) && writer_.SetU32(at + 4, record.module) &&
         writer_.SetU32(at + 8, record.process_id) && writer_.SetU32(at + 12, record.port) &&
         writer_.SetU32(at + 16, record.state);
}

// An own record ends the scan at once, while a same-id or free slot is only remembered in result,
// since an own record may still follow.
int NodeTable::FindData(uint32_t module, uint32_t process_id, uint32_t port, uint32_t* node_id,
                        const NodeLiveness& liveness) const {
  ORV_TRACE_SCOPE("CNodeDataManager::_find_data");
  int result = kNoSlot;
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    NodeRecord r;
    if (!ReadSlot(i, &r)) break;
    if (r.process_id == process_id && r.module == module) {
      // The skip also bypasses the node id comparison below, so such a slot is not chosen even
      // when its id equals *node_id.
      if (r.state == kStateLive && r.port != port && liveness.port_alive &&
          liveness.port_alive(r.port, process_id, liveness.context)) {
        continue;  // another live node of this process keeps its slot
      }
      if (r.state == kStateLive) {
        ORV_LOG(kTraceInfo, "[!P-NDM-ID] find alive,%u,%u,%u,%u", module, process_id, port,
                *node_id);
        if (r.node_id != *node_id || r.port != port) {
          ORV_LOG(kTraceWarning, "[!P-NDM-ID] insert find alive,%u,%u,%u,%u,%u,%u", module,
                  process_id, port, *node_id, r.node_id, r.port);
        }
      } else if (r.state == kStateRestarting) {
        *node_id = r.node_id;
      }
      return static_cast<int>(i);
    }
    // No break here: a later slot with the same id replaces an earlier one, or a free slot already
    // remembered.
    if (r.node_id == *node_id) {
      ORV_LOG(kTraceWarning, "[!P-NDM-ID] find exist %u", *node_id);
      result = static_cast<int>(i);
    } else if (r.node_id == 0 && result == kNoSlot) {
      result = static_cast<int>(i);
    }
  }
  return result;
}

bool NodeTable::InsertData(uint32_t module, uint32_t process_id, uint32_t port,
                           uint32_t* node_id, const NodeLiveness& liveness) {
  ORV_TRACE_SCOPE("CNodeDataManager::_insert_data");
  int slot = FindData(module, process_id, port, node_id, liveness);
  if (slot == kNoSlot) {
    CleanData(liveness);
    slot = FindData(module, process_id, port, node_id, liveness);
  }
  if (slot == kNoSlot) {
    ORV_LOG(kTraceError, "[!P-NDM-ID] cannot find");
    return false;
  }
  // Built after the search because FindData may have replaced *node_id with the id of a restarting
  // record.
  const NodeRecord record = {*node_id, module, process_id, port, kStateLive};
  return WriteSlot(static_cast<uint32_t>(slot), record);
}

void NodeTable::CleanData(const NodeLiveness& liveness) {
  ORV_TRACE_SCOPE("CNodeDataManager::_clean_data");
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    NodeRecord r;
    if (!ReadSlot(i, &r)) break;
    // A restarting record must outlive its dead process, or FindData could not hand its node id
    // on.
    if (r.process_id == 0 || r.state == kStateRestarting) continue;
    if (liveness.process_alive && liveness.process_alive(r.process_id, liveness.context))
      continue;
    ORV_LOG(kTraceDebug, "clean,%u,%u,%u", r.node_id, r.process_id, r.port);
    WriteSlot(i, NodeRecord{0, 0, 0, 0, 0});
  }
}

void NodeTable::RemoveData(uint32_t node_id) {
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    NodeRecord r;
    if (!ReadSlot(i, &r)) break;
    if (r.node_id == node_id) {
      WriteSlot(i, NodeRecord{0, 0, 0, 0, 0});
      return;
    }
  }
}

// True says only that there was a view; a stop by the visitor or an unreadable slot gives true as
// well.
bool NodeTable::EnumSlots(NodeEnumVisitor visitor, void* user_data) const {
  if (!HasView()) return false;
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    NodeRecord r;
    if (!ReadSlot(i, &r)) break;
    if (!visitor(&r, user_data)) break;
  }
  return true;
}

bool NodeTable::UpdateSlots(NodeUpdateVisitor visitor, void* user_data) {
  if (writer_.Size() == 0) return false;
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    NodeRecord before;
    if (!ReadSlot(i, &before)) break;
    NodeRecord after = before;
    const bool go_on = visitor(&after, user_data);
    // Only the words the visitor changed, so nothing else is rewritten.
    const size_t at = SlotOffset(i);
    if (after.node_id != before.node_id) writer_.SetU32(at, after.node_id);
    if (after.module != before.module) writer_.SetU32(at + 4, after.module);
    if (after.process_id != before.process_id) writer_.SetU32(at + 8, after.process_id);
    if (after.port != before.port) writer_.SetU32(at + 12, after.port);
    if (after.state != before.state) writer_.SetU32(at + 16, after.state);
    // Tested after the write-back, so the change made by the visitor that stops the walk is kept.
    if (!go_on) break;
  }
  return true;
}

// Each record goes through InsertData, so it is stored live whatever its old state and may land in
// another slot. On failure the records inserted so far stay; when the id differs, the failing
// record has been written too, under the id taken over.
bool NodeTable::MergeRecords(const NodeTable& old_table, const NodeLiveness& liveness) {
  ORV_TRACE_NAME("CNodeDataManager::_Merge");
  for (uint32_t i = 0; i < kSlotCount; ++i) {
    NodeRecord old;
    if (!old_table.ReadSlot(i, &old)) break;
    if (old.node_id == 0) continue;
    uint32_t node_id = old.node_id;
    const bool inserted = InsertData(old.module, old.process_id, old.port, &node_id, liveness);
    if (!inserted || node_id != old.node_id) {
      ORV_LOG(kTraceError, "[!P-NDM-MD] merge failed,%u,%u,%u,%u", i, inserted ? 1u : 0u,
              node_id, old.node_id);
      return false;
    }
  }
  return true;
}

}  // namespace orv
