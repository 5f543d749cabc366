/*
 * Binds the group table functions to a numbered shared segment and its lock. init maps the
 * segment, set finds or takes an entry under the lock and remembers its index, and active later
 * stamps that index with the current time. The current entry belongs to this object and not to the
 * segment, so active has an effect only after a successful set.
 */
#include "registry/group_data_manager.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "base/address_bits.h"
#include "base/kernel_object_names.h"
#include "diag/tracer.h"
#include "registry/shared_lock.h"

namespace orv {

namespace {

void InitSegment(uint8_t* view, uint32_t size) {
  group_table::InitSegment(SegmentWriter(view, size));
}

bool CheckSegment(const uint8_t* view, uint32_t size) {
  return group_table::CheckSegment(SegmentReader(view, size));
}

// Counts from system start, so times stamped by different processes on one machine can be compared
// with each other.
uint32_t NowSeconds() { return GetTickCount() / 1000; }

}  // namespace

void CGroupDataManager::MappingName(uint32_t number, char (&name)[128]) {
  // The number is padded to two digits, so segment 1 ends in "-01". The event name follows the
  // same pattern, and both must match in every process that shares the directory.
  std::snprintf(name, sizeof(name), "%s-%02u", kGroupDataName, number);
}

void CGroupDataManager::EventName(uint32_t number, char (&name)[128]) {
  std::snprintf(name, sizeof(name), "%s-%02u", kGroupLockName, number);
}

bool CGroupDataManager::init(uint32_t lock_timeout, uint32_t number) {
  ORV_TRACE_SCOPE("CGroupDataManager::init");
  char mapping[128];
  char event[128];
  MappingName(number, mapping);
  EventName(number, event);
  return _Init(mapping, event, group_table::kSegmentSize, lock_timeout,
               InitSegment, CheckSegment);
}

bool CGroupDataManager::clear() {
  ORV_TRACE_SCOPE("CGroupDataManager::clear");
  _Clear();
  return true;
}

group_table::FindResult CGroupDataManager::_find(const char* group_name) {
  return group_table::Find(SegmentReader(_View(), _ViewSize()), group_name);
}

// A rejected name or a lock time-out returns before current_index_ is touched, so an earlier entry
// stays current. Once group_table::Set runs, a failure there leaves the index at -1.
bool CGroupDataManager::set(const char* group_name) {
  ORV_TRACE_SCOPE("CGroupDataManager::set");
  if (!group_name || !*group_name) {
    // Logs the pointer and not the text, because the name may be null here; null shows as
    // 00000000.
    ORV_LOG(kTraceError, "[!P-GDM-S] Invalid Data,%08x",
            AddressBits(group_name));
    return false;
  }
  if (std::strlen(group_name) > group_table::kMaxNameLength) {
    ORV_LOG(kTraceError, "[!P-GDM-S] Invalid Data,%s", group_name);
    return false;
  }
  SharedLock lock(*this);
  if (lock.IsTimeout()) {
    ORV_LOG(kTraceError, "[!P-GDM-S!] time out");
    return false;
  }
  // No writable view (a failed init): nothing to find and nothing written.
  return group_table::Set(SegmentWriter(_WritableView(), _ViewSize()),
                          group_name, NowSeconds(), &current_index_);
}

void CGroupDataManager::reset() { ORV_TRACE_SCOPE("CGroupDataManager::reset"); }

void CGroupDataManager::active() {
  ORV_TRACE_SCOPE("CGroupDataManager::active");
  group_table::Active(SegmentWriter(_WritableView(), _ViewSize()),
                      current_index_, NowSeconds());
}

void CGroupDataManager::enum_data(GroupEnumVisitor visitor, void* user_data) {
  ORV_TRACE_SCOPE("CGroupDataManager::enum_data");
  if (!visitor) return;
  group_table::EnumData(SegmentReader(_View(), _ViewSize()), NowSeconds(),
                        visitor, user_data);
}

// Refusing the merge keeps an open object tied to its segment.
bool CGroupDataManager::_Merge(const uint8_t*, uint32_t) { return false; }

}  // namespace orv
