/*
 * Applies node table operations to the group's shared segment and guards them with two locks. The
 * view lock orders threads of this process: attaching and detaching take it exclusively, walks and
 * changes take it shared. Changes then also take the segment's cross-process lock, while plain
 * enumeration does without it. The order is the same in each public change: view lock, test for a
 * writable view, cross-process lock, table operation. The table object is built only under the
 * view lock, since the view's address may differ after the next Init or Open.
 */
#include "registry/node_data_manager.h"

#include <cstdint>

#include "base/address_bits.h"
#include "diag/tracer.h"
#include "process/process_util.h"
#include "process/window_owner.h"
#include "registry/shared_lock.h"

namespace orv {

namespace {

}  // namespace

// Without a writable view (detached, or attached read-only) a change fails at
// once: it must not wait for a lock (INFINITE once detached) only to find
// nothing it may write.

NodeLiveness CNodeDataManager::_Liveness() {
  // The lambdas capture nothing and ignore their context argument, so the result holds no state
  // and can be built anew for each call. A port counts as alive only together with its process id:
  // a window that now belongs to another process does not keep a record alive.
  NodeLiveness liveness;
  liveness.process_alive = [](uint32_t process_id, void*) {
    return CProcessUtil::IsProcessAlive3(process_id);
  };
  liveness.port_alive = [](uint32_t port, uint32_t process_id, void*) {
    return IsWindowOfProcess(port, process_id);
  };
  return liveness;
}

bool CNodeDataManager::Init(const char* group_name, uint32_t lock_timeout_ms) {
  ORV_TRACE_SCOPE("CNodeDataManager::Init");
  // Refused before the view lock is taken, so a bad name leaves an existing attachment as it was.
  if (!group_name || !*group_name) {
    ORV_LOG(kTraceError, "[!P-NDM-I!] Invalid Data,%08x", AddressBits(group_name));
    return false;
  }
  ViewLock::Exclusive hold(view_lock_);
  return _Init(group_name, lock_timeout_ms, kLockSuffix, kDataSuffix, NodeTable::kSegmentSize,
               &NodeTable::Initialise, &NodeTable::Check);
}

bool CNodeDataManager::Open(const char* group_name) {
  ORV_TRACE_SCOPE("CNodeDataManager::Open");
  if (!group_name || !*group_name) {
    ORV_LOG(kTraceError, "[!P-NDM-O!] Invalid Data,%08x", AddressBits(group_name));
    return false;
  }
  ViewLock::Exclusive hold(view_lock_);
  // No lock name and no initialising function are passed on, only the check a segment has to pass.
  return _Open(group_name, kDataSuffix, NodeTable::kSegmentSize, &NodeTable::Check);
}

bool CNodeDataManager::Clear() {
  ORV_TRACE_SCOPE("CNodeDataManager::Clear");
  ViewLock::Exclusive hold(view_lock_);
  _Clear();
  // True also when nothing was attached, so callers may clear twice.
  return true;
}

bool CNodeDataManager::Insert(uint32_t module, uint32_t process_id, uint32_t port,
                              uint32_t& node_id) {
  ORV_TRACE_SCOPE("CNodeDataManager::Insert");
  ViewLock::Shared hold(view_lock_);
  if (!_WritableView()) {
    ORV_LOG(kTraceWarning, "[!P-NDM-ID!] null pointer");
    return false;
  }
  // Declared after `hold`, so it is destroyed first: the cross-process lock is given back while
  // the view lock still keeps Clear or Init from detaching.
  SharedLock lock(*this);
  if (lock.IsTimeout()) {
    ORV_LOG(kTraceError, "[!P-NDM-ID!] time out");
    return false;
  }
  // `node_id` is input and output at once. When the table is full, InsertData uses the liveness
  // answers to free records of ended processes before it gives up.
  return _WritableTable().InsertData(module, process_id, port, &node_id, _Liveness());
}

// False means no writable view or a timeout, not an unknown id.
bool CNodeDataManager::Remove(uint32_t node_id) {
  ORV_TRACE_SCOPE("CNodeDataManager::Remove");
  ViewLock::Shared hold(view_lock_);
  if (!_WritableView()) {
    ORV_LOG(kTraceWarning, "[!P-NDM-RD!] null pointer");
    return false;
  }
  SharedLock lock(*this);
  if (lock.IsTimeout()) {
    ORV_LOG(kTraceError, "[!P-NDM-RD!] time out");
    return false;
  }
  NodeTable table = _WritableTable();
  table.RemoveData(node_id);
  return true;
}

bool CNodeDataManager::Clean() {
  ORV_TRACE_SCOPE("CNodeDataManager::Clean");
  ViewLock::Shared hold(view_lock_);
  if (!_WritableView()) {
    ORV_LOG(kTraceWarning, "[!P-NDM-C!] null pointer");
    return false;
  }
  SharedLock lock(*this);
  if (lock.IsTimeout()) {
    ORV_LOG(kTraceError, "[!P-NDM-C!] time out");
    return false;
  }
  NodeTable table = _WritableTable();
  // The process and window queries run while the cross-process lock is held, so other processes'
  // changes wait for them.
  table.CleanData(_Liveness());
  return true;
}

bool CNodeDataManager::EnumData(NodeEnumVisitor visitor, void* user_data) {
  ORV_TRACE_SCOPE("CNodeDataManager::EnumData");
  if (!visitor) {
    ORV_LOG(kTraceError, "[!P-NDM-ED!] Invalid Data,%08x", AddressBits(reinterpret_cast<void*>(visitor)));
    return false;
  }
  ViewLock::Shared hold(view_lock_);
  // Other processes may change later slots while earlier ones are visited, so the walk is no
  // snapshot of one moment. The visitor must not call Init, Open or Clear on this manager, as they
  // need the view lock exclusively.
  const NodeTable table(_View(), _ViewSize());
  if (!table.HasView()) {
    ORV_LOG(kTraceWarning, "[!P-NDM-ED!] null pointer");
    return false;
  }
  return table.EnumSlots(visitor, user_data);
}

bool CNodeDataManager::UpdateData(NodeUpdateVisitor visitor, void* user_data) {
  ORV_TRACE_SCOPE("CNodeDataManager::UpdateData");
  if (!visitor) {
    ORV_LOG(kTraceError, "[!P-NDM-UD!] Invalid Data,%08x", AddressBits(reinterpret_cast<void*>(visitor)));
    return false;
  }
  ViewLock::Shared hold(view_lock_);
  if (!_WritableView()) {
    ORV_LOG(kTraceWarning, "[!P-NDM-UD!] null pointer");
    return false;
  }
  SharedLock lock(*this);
  if (lock.IsTimeout()) {
    ORV_LOG(kTraceError, "[!P-NDM-UD!] time out");
    return false;
  }
  // The visitor runs with both locks held, so it should be short: every other change to this
  // group's segment waits for it.
  return _WritableTable().UpdateSlots(visitor, user_data);
}

bool CNodeDataManager::EnumDataIn(const char* group_name, NodeEnumVisitor visitor,
                                  void* user_data) {
  ViewLock::TryShared hold(view_lock_);
  // Held() has to come first: without the view lock, another thread may be changing the open state
  // and the name tested after it.
  if (!hold.Held() || !visitor || !group_name || !IsOpen() || _CurrentName() != group_name)
    return false;
  // Checked again on each call, because any process can overwrite the header after this one
  // attached.
  if (!NodeTable::Check(_View(), _ViewSize())) return false;
  return NodeTable(_View(), _ViewSize()).EnumSlots(visitor, user_data);
}

// Takes the cross-process lock but not the view lock, unlike the public changes, so the caller
// must keep the view in place.
bool CNodeDataManager::_Merge(const uint8_t* old_segment, uint32_t size) {
  ORV_TRACE_SCOPE("CNodeDataManager::_Merge");
  if (!old_segment || size != NodeTable::kSegmentSize) {
    ORV_LOG(kTraceError, "[!P-NDM-MD] Invalid Data,%08x,%u", AddressBits(old_segment), size);
    return false;
  }
  // The old image is judged before the lock is requested, so a bad one costs no wait and leaves
  // the current table untouched.
  if (!NodeTable::Check(old_segment, size)) {
    ORV_LOG(kTraceError, "[!P-NDM-MD] check failed");
    return false;
  }
  SharedLock lock(*this);
  if (lock.IsTimeout()) {
    ORV_LOG(kTraceError, "[!P-NDM-MD!] time out");
    return false;
  }
  const NodeTable old_table(old_segment, size);
  return _WritableTable().MergeRecords(old_table, _Liveness());
}

}  // namespace orv
