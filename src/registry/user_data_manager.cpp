/*
 * Puts the layout functions behind a named shared segment and its lock. Insert, Remove and Find
 * validate their arguments, take a SharedLock, check the whole structure and only then hand the
 * view to the matching user_data function, logging a tagged line when one of these steps fails.
 * Insert and _Merge share _insert_data, which takes no lock itself and relies on theirs.
 */
#include "registry/user_data_manager.h"

#include <cstring>
#include <string>

#include "base/address_bits.h"
#include "diag/tracer.h"
#include "registry/shared_lock.h"
#include "registry/user_data_layout.h"

namespace orv {

namespace {

void InitSegment(uint8_t* view, uint32_t size) {
  user_data::InitSegment(SegmentWriter(view, size));
}

bool CheckSegment(const uint8_t* view, uint32_t size) {
  return user_data::CheckHeader(SegmentReader(view, size));
}

// A null key gets length 0, so Insert refuses it with the same test as an empty one.
user_data::Key KeyOf(const char* key) {
  return user_data::Key{reinterpret_cast<const uint8_t*>(key),
                        key ? std::strlen(key) : 0};
}

}  // namespace

bool CUserDataManager::Init(const char* group_name, uint32_t lock_timeout) {
  ORV_TRACE_SCOPE("CUserDataManager::Init");
  if (!group_name || !*group_name) {
    ORV_LOG(kTraceError, "[!P-UDM-I!] Invalid Data,%08x", AddressBits(group_name));
    return false;
  }
  // CheckSegment looks at the header alone, so broken items are left for _CheckDataCorrect to
  // notice.
  return _Init(group_name, lock_timeout, kLockSuffix, kDataSuffix,
               user_data::kSegmentSize, InitSegment, CheckSegment);
}

bool CUserDataManager::Clear() {
  ORV_TRACE_SCOPE("CUserDataManager::Clear");
  _Clear();
  return true;
}

bool CUserDataManager::_CheckDataCorrect(uint32_t room) {
  ORV_TRACE_SCOPE("CUserDataManager::_CheckDataCorrect");
  if (!_View()) {
    ORV_LOG(kTraceError, "[!P-UDM-CDC] Invalid Data,%08x", AddressBits(_View()));
    return false;
  }
  return user_data::CheckDataCorrect(SegmentReader(_View(), _ViewSize()), room);
}

// Needs the lock already held. The sum covers key, value and the 8-byte item header. An empty
// segment has 32740 bytes behind its terminator, so a room clamped to 32768 fails on any segment.
// The tests of the view come before user_data::Insert, which then checks its own snapshot once
// more.
bool CUserDataManager::_insert_data(const uint8_t* key, uint32_t key_length,
                                    const uint8_t* value, uint32_t length) {
  ORV_TRACE_SCOPE("CUserDataManager::_insert_data");
  // A room beyond the segment never fits; clamping keeps the sum in range.
  const uint64_t need = uint64_t{key_length} + length + 8;
  const uint32_t room = need > user_data::kSegmentSize
                            ? user_data::kSegmentSize
                            : static_cast<uint32_t>(need);
  // A read-only view is refused like a segment without room.
  if (!_CheckDataCorrect(room) || !_WritableView() ||
      user_data::Insert(SegmentWriter(_WritableView(), _ViewSize()),
                        user_data::Key{key, key_length}, value,
                        length) != user_data::Status::kOk) {
    ORV_LOG(kTraceError, "[!P-UDM-ID!] check failed");
    return false;
  }
  return true;
}

bool CUserDataManager::Insert(const char* key, const void* value,
                              uint32_t length) {
  ORV_TRACE_SCOPE("CUserDataManager::Insert");
  const user_data::Key k = KeyOf(key);
  if (!value || length == 0 || k.length == 0) {
    ORV_LOG(kTraceError, "[!P-UDM-ID!] Invalid Data,%08x,%u,%u", AddressBits(value),
            static_cast<unsigned>(length), static_cast<unsigned>(k.length));
    return false;
  }
  // Taken after the argument test, so a bad call never waits for the lock.
  SharedLock lock(*this);
  if (lock.IsTimeout()) {
    ORV_LOG(kTraceError, "[!P-UDM-ID!] time out");
    return false;
  }
  return _insert_data(k.bytes, static_cast<uint32_t>(k.length),
                      static_cast<const uint8_t*>(value), length);
}

bool CUserDataManager::Remove(const char* key) {
  ORV_TRACE_SCOPE("CUserDataManager::Remove");
  if (!key) {
    ORV_LOG(kTraceError, "[!P-UDM-RD!] Invalid Data,%08x", AddressBits(key));
    return false;
  }
  SharedLock lock(*this);
  if (lock.IsTimeout()) {
    ORV_LOG(kTraceError, "[!P-UDM-RD!] time out");
    return false;
  }
  // Removing rewrites the segment even when the key is absent, so a writable view is needed in
  // every case.
  if (!_CheckDataCorrect(0) || !_WritableView() ||
      user_data::Remove(SegmentWriter(_WritableView(), _ViewSize()),
                        KeyOf(key)) != user_data::Status::kOk) {
    ORV_LOG(kTraceError, "[!P-UDM-RD!] check failed");
    return false;
  }
  return true;
}

bool CUserDataManager::Find(const char* key, void* buffer, uint32_t* size) {
  ORV_TRACE_SCOPE("CUserDataManager::Find");
  if (!key || !size) {
    ORV_LOG(kTraceError, "[!P-UDM-FD!] Invalid Data,%08x,%08x", AddressBits(key),
            AddressBits(size));
    return false;
  }
  SharedLock lock(*this);
  if (lock.IsTimeout()) {
    ORV_LOG(kTraceError, "[!P-UDM-FD!] time out");
    return false;
  }
  if (!_CheckDataCorrect(0)) {
    ORV_LOG(kTraceError, "[!P-UDM-FD!] check failed");
    return false;
  }
  // The walk re-checks every item against the view, so content changed by
  // another process since the check cannot lead it outside.
  const user_data::Status status =
      user_data::Find(SegmentReader(_View(), _ViewSize()), KeyOf(key),
                      static_cast<uint8_t*>(buffer), size);
  // user_data::Find runs the structure check again, so this can still fail after the test above. A
  // key that is merely absent returns false below without a log line and leaves `*size` as it was.
  if (status == user_data::Status::kCheckFailed) {
    ORV_LOG(kTraceError, "[!P-UDM-FD!] check failed");
    return false;
  }
  return status == user_data::Status::kOk;
}

// Inserts the items of the old segment into the current one in stored order, replacing items with
// the same key. The old segment is checked as a whole before the lock is taken, so a broken one
// changes nothing. One lock then covers all the inserts.
bool CUserDataManager::_Merge(const uint8_t* old_segment, uint32_t size) {
  ORV_TRACE_SCOPE("CUserDataManager::_Merge");
  if (!old_segment || size != user_data::kSegmentSize) {
    ORV_LOG(kTraceError, "[!P-UDM-MD] Invalid Data,%08x,%u", AddressBits(old_segment),
            static_cast<unsigned>(size));
    return false;
  }
  const SegmentReader old(old_segment, size);
  if (!user_data::CheckDataCorrect(old, 0)) {
    ORV_LOG(kTraceError, "[!P-UDM-MD] check failed");
    return false;
  }
  SharedLock lock(*this);
  if (lock.IsTimeout()) {
    ORV_LOG(kTraceError, "[!P-UDM-MD!] time out");
    return false;
  }
  bool merged = true;
  user_data::ForEachItem(old, [&](const user_data::Item& item) {
    const uint8_t* key = old_segment + item.KeyOffset();
    if (_insert_data(key, item.key_length, old_segment + item.ValueOffset(),
                     item.ValueLength())) {
      return true;
    }
    // Key bytes in a segment have no terminating zero, so they are copied by length before `%s`
    // prints them.
    const std::string name(reinterpret_cast<const char*>(key), item.key_length);
    ORV_LOG(kTraceError, "[!P-UDM-MD] merge faield,%s", name.c_str());
    // The walk stops at the first failure. Items merged before it stay in the current segment;
    // nothing is rolled back.
    merged = false;
    return false;
  });
  if (!merged) return false;
  if (!_CheckDataCorrect(0)) {
    ORV_LOG(kTraceError, "[!P-UDM-MD] check failed after merge");
    return false;
  }
  return true;
}

}  // namespace orv
