#include "registry/robust_group_data_manager.h"

#include "diag/tracer.h"

namespace orv {

bool CRobustGroupDataManager::init(uint32_t lock_timeout) {
  ORV_TRACE_SCOPE("CRobustGroupDataManager::init");
  {
    std::lock_guard<std::mutex> hold(attach_lock_);
    lock_timeout_ = lock_timeout;
    initialised_ = true;
    for (int i = 0; i < kSegmentCount; ++i) tried_[i] = usable_[i] = false;
  }
  _attach(0);
  return true;
}

bool CRobustGroupDataManager::_attach(int number) {
  std::lock_guard<std::mutex> hold(attach_lock_);
  if (!initialised_) return false;
  if (!tried_[number]) {
    // The attachment init would have made, logged as init's.
    ORV_TRACE_SCOPE("CRobustGroupDataManager::init");
    tried_[number] = true;
    usable_[number] = managers_[number].init(lock_timeout_, static_cast<uint32_t>(number));
    if (!usable_[number]) {
      ORV_LOG(kTraceError, "[!P-RGDM-I] Init Failed,%u", static_cast<unsigned>(number));
    }
  }
  return usable_[number];
}

bool CRobustGroupDataManager::clear() {
  ORV_TRACE_SCOPE("CRobustGroupDataManager::clear");
  // Includes segments whose init failed.
  for (CGroupDataManager& manager : managers_) manager.clear();
  return true;
}

bool CRobustGroupDataManager::set(const char* group_name) {
  ORV_TRACE_SCOPE("CRobustGroupDataManager::set");
  current_index_ = -1;
  for (int i = 0; i < kSegmentCount; ++i) {
    if (!_attach(i)) continue;
    if (managers_[i].set(group_name)) {
      current_index_ = i;
      break;
    }
    ORV_LOG(kTraceError, "[!P-RGDM-S] Set Failed,%u", static_cast<unsigned>(i));
  }
  return true;
}

void CRobustGroupDataManager::reset() {
  ORV_TRACE_SCOPE("CRobustGroupDataManager::reset");
  if (current_index_ == -1) {
    ORV_LOG(kTraceError, "[!P-RGDM-R] Invalid Data");
    return;
  }
  managers_[current_index_].reset();
}

void CRobustGroupDataManager::active() {
  ORV_TRACE_SCOPE("CRobustGroupDataManager::active");
  if (current_index_ == -1) {
    ORV_LOG(kTraceError, "[!P-RGDM-A] Invalid Data");
    return;
  }
  managers_[current_index_].active();
}

void CRobustGroupDataManager::enum_data(GroupEnumVisitor visitor,
                                        void* user_data) {
  ORV_TRACE_SCOPE("CRobustGroupDataManager::enum_data");
  for (int i = 0; i < kSegmentCount; ++i) {
    if (_attach(i)) managers_[i].enum_data(visitor, user_data);
  }
}

}  // namespace orv
