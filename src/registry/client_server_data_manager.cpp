/*
 * Hands the client-server layout to the shared manager base as an initialise and a check callback,
 * so a new segment gets its header and an existing one is verified before use. Find then reads the
 * port out of the mapped view while a SharedLock is held.
 */
#include "registry/client_server_data_manager.h"

#include "diag/tracer.h"
#include "registry/client_server_data_layout.h"
#include "registry/shared_lock.h"

namespace orv {

namespace {

void InitSegment(uint8_t* view, uint32_t size) {
  client_server_data::InitSegment(SegmentWriter(view, size));
}

bool CheckSegment(const uint8_t* view, uint32_t size) {
  return client_server_data::CheckHeader(SegmentReader(view, size));
}

}  // namespace

bool CClientServerDataManager::Init(const char* group_name, uint32_t lock_timeout) {
  ORV_TRACE_SCOPE("CClientServerDataManager::Init");
  return _Init(group_name, lock_timeout, kLockSuffix, kDataSuffix,
               client_server_data::kSegmentSize, InitSegment, CheckSegment);
}

uint32_t CClientServerDataManager::Find() {
  ORV_TRACE_SCOPE("CClientServerDataManager::Find");
  SharedLock lock(*this);
  if (lock.IsTimeout()) {
    // The caller sees the same 0 as for an unrecorded port, so this trace line is what tells a
    // time-out apart.
    ORV_LOG(kTraceError, "[!P-NDM-RD!] time out");
    return 0;
  }
  return client_server_data::ReadPort(SegmentReader(_View(), _ViewSize()));
}

bool CClientServerDataManager::_Merge(const uint8_t* old_segment, uint32_t size) {
  return false;
}

}  // namespace orv
