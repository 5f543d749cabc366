#include "registry/shared_manager_base.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "diag/tracer.h"
#include "registry/shared_lock.h"

namespace orv {

bool CSharedManagerBase::_Init(const char* base_name, uint32_t lock_timeout,
                               const char* lock_suffix, const char* data_suffix, uint32_t size,
                               SharedSegmentInit init, SharedSegmentCheck check) {
  ORV_TRACE_SCOPE("CSharedManagerBase::_Init");
  if (!base_name || !*base_name) return false;
  if (current_name_ == base_name) return true;

  // The copy has to be made before the second _Init, whose _Clear unmaps the old view. It is
  // `size` bytes long whatever was mapped: with 4096 of 32768 bytes available, the rest stays
  // zero.
  std::vector<uint8_t> old_segment;
  if (!current_name_.empty()) {
    old_segment.assign(size, 0);
    const uint32_t old_size = std::min(size, _ViewSize());
    if (old_size) std::memcpy(old_segment.data(), _View(), old_size);
  }

  const std::string event_name = std::string(base_name) + "@" + (lock_suffix ? lock_suffix : "");
  const std::string mapping_name = std::string(base_name) + "@" + (data_suffix ? data_suffix : "");
  if (!_Init(mapping_name.c_str(), event_name.c_str(), size, lock_timeout, init, check))
    return false;
  // The second _Init has already left the lock, so an override of _Merge can take it itself. The
  // name is recorded only after the merge succeeds.
  if (!old_segment.empty() && !_Merge(old_segment.data(), size)) return false;
  current_name_ = base_name;
  return true;
}

bool CSharedManagerBase::_Init(const char* mapping_name, const char* event_name, uint32_t size,
                               uint32_t lock_timeout, SharedSegmentInit init,
                               SharedSegmentCheck check) {
  ORV_TRACE_SCOPE("CSharedManagerBase::_Init");
  _Clear();
  lock_timeout_ = lock_timeout;
  if (!lock_.Create(event_name ? event_name : "")) {
    ORV_LOG(kTraceError, "[!P-SMB-I!] Create Event Faield");
    return false;
  }
  const uint32_t code = segment_.Init(mapping_name, size);
  if (code != 0 && code != ERROR_ALREADY_EXISTS) {
    ORV_LOG(kTraceError, "[!P-SMB-I!] failed,code = %d", static_cast<int>(code));
    return false;
  }
  segment_size_ = size;
  // A segment that exists and checks out needs no lock: its header is
  // written once, under the lock, by whoever created it, and never changes.
  // Only a new segment, or one whose check fails (perhaps not initialised
  // yet by its creator), is looked at again under the lock.
  if (code == ERROR_ALREADY_EXISTS && (!check || check(_View(), _ViewSize()))) {
    open_ = true;
    return true;
  }

  SharedLock lock(*this);
  if (lock.IsTimeout()) {
    ORV_LOG(kTraceError, "[!P-SMB-I!] time out");
    return true;
  }
  if (code == 0) {
    if (init && _WritableView()) init(_WritableView(), _ViewSize());
  } else if (check && !check(_View(), _ViewSize())) {
    ORV_LOG(kTraceError, "[!P-SMB-I!] check failed");
    return false;
  }
  open_ = true;
  return true;
}

bool CSharedManagerBase::_Open(const char* base_name, const char* data_suffix, uint32_t size,
                               SharedSegmentCheck check) {
  ORV_TRACE_SCOPE("CSharedManagerBase::_Open");
  if (!base_name || !*base_name) return false;
  // Only _Init records a name, so a match here keeps the existing writable attachment, while
  // repeated opens map the segment again.
  if (current_name_ == base_name) return true;
  const std::string mapping_name = std::string(base_name) + "@" + (data_suffix ? data_suffix : "");
  return _Open(mapping_name.c_str(), size, check);
}

bool CSharedManagerBase::_Open(const char* mapping_name, uint32_t size, SharedSegmentCheck check) {
  ORV_TRACE_SCOPE("CSharedManagerBase::_Open");
  _Clear();
  if (!segment_.Open(mapping_name)) return false;
  segment_size_ = size;
  if (check && !check(_View(), _ViewSize())) {
    ORV_LOG(kTraceError, "[!P-SMB-O!] check failed");
    return false;
  }
  open_ = true;
  return true;
}

// The lock is left as it is. A manager going from _Init to _Open can therefore still own a lock
// handle, and it is the null _WritableView that marks it read-only.
void CSharedManagerBase::_Clear() {
  segment_.Close();
  lock_timeout_ = INFINITE;
  open_ = false;
  current_name_.clear();
  segment_size_ = 0;
}

// The smaller bound wins: 4096 bytes mapped against a requested 32768 gives 4096. The cast loses
// nothing, since `mapped` is then below a 32-bit value.
uint32_t CSharedManagerBase::_ViewSize() const {
  const size_t mapped = segment_.Size();
  return mapped < segment_size_ ? static_cast<uint32_t>(mapped) : segment_size_;
}

}  // namespace orv
