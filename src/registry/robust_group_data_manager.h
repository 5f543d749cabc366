// The group directory over its three segments: a name is written into the
// first usable segment that accepts it; enumeration walks every usable one,
// so a name present in several segments is visited once per segment.
#pragma once

#include <cstdint>

#include "registry/group_data_manager.h"

namespace orv {

class CRobustGroupDataManager {
 public:
  static constexpr int kSegmentCount = 3;

  CRobustGroupDataManager() = default;
  CRobustGroupDataManager(const CRobustGroupDataManager&) = delete;
  CRobustGroupDataManager& operator=(const CRobustGroupDataManager&) = delete;

  // Marks each segment that can be created or attached and checked as usable.
  // True even when none is.
  bool init(uint32_t lock_timeout);
  bool clear();
  bool set(const char* group_name);
  void reset();
  void active();
  void enum_data(GroupEnumVisitor visitor, void* user_data);

  // The segment the last set went into, -1 when none.
  int current() const { return current_index_; }
  bool usable(int number) const {
    return number >= 0 && number < kSegmentCount && usable_[number];
  }

 private:
  CGroupDataManager managers_[kSegmentCount];
  bool usable_[kSegmentCount] = {false, false, false};
  int current_index_ = -1;
};

}  // namespace orv
