// The node registry of one group: node id, module, process id, port and state
// of every node, in a 4096-byte named segment shared by all processes of the
// group. Any process may write anything into the segment; nothing here reads
// or writes outside the view whatever it holds.
//
// Threads: any thread of the owner; every change runs under the segment's
// cross-process lock, enumeration reads without it. Init, Open and Clear may
// run while other threads walk the view (a node's senders and its receiver
// thread while its owner moves or stops it): the view lock keeps the view
// mapped for every walk.
#pragma once

#include <cstdint>

#include "base/kernel_object_names.h"
#include "registry/node_table.h"
#include "registry/shared_manager_base.h"
#include "registry/view_lock.h"

namespace orv {

class CNodeDataManager : public CSharedManagerBase {
 public:
  static constexpr const char* kDataSuffix = kNodeDataSuffix;
  static constexpr const char* kLockSuffix = kNodeLockSuffix;

  CNodeDataManager() = default;
  ~CNodeDataManager() = default;

  // Creates or attaches to the group's segment, read-write with the lock.
  bool Init(const char* group_name, uint32_t lock_timeout_ms);
  // Attaches read-only, without the lock (a temporary reader).
  bool Open(const char* group_name);
  bool Clear();

  // Registers a node. `node_id` goes in as the wanted id and comes back as the
  // id to keep: a restarting record of the same module and process hands its
  // old id over.
  bool Insert(uint32_t module, uint32_t process_id, uint32_t port, uint32_t& node_id);
  // True whether or not the id was present.
  bool Remove(uint32_t node_id);
  // Frees the records of processes that no longer run.
  bool Clean();
  // All 203 slots in order, free ones included, without the lock; the record
  // is a copy the visitor must not keep. The visitor runs on the calling thread.
  bool EnumData(NodeEnumVisitor visitor, void* user_data);
  // The same under the lock with writable records (also on the calling thread).
  bool UpdateData(NodeUpdateVisitor visitor, void* user_data);
  // EnumData when this manager is attached under `group_name` and its
  // segment's header checks, without a log line; false, before any visit,
  // otherwise or while another thread changes the view. Lets a node read its
  // own group's records in the registry it holds instead of opening it again.
  bool EnumDataIn(const char* group_name, NodeEnumVisitor visitor, void* user_data);

 protected:
  bool _Merge(const uint8_t* old_segment, uint32_t size) override;

 private:
  // The system's answers: IsProcessAlive3, and whether a port is a window
  // of the record's process.
  static NodeLiveness _Liveness();
  NodeTable _WritableTable() const { return NodeTable(_WritableView(), _ViewSize()); }

  ViewLock view_lock_;
};

}  // namespace orv
