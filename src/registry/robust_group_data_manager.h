// The group directory over its three segments: a name is written into the
// first usable segment that accepts it; enumeration walks every usable one,
// so a name present in several segments is visited once per segment.
// Segment 0 takes nearly every name (a full table gives up its oldest entry),
// so init attaches to it alone; segments 1 and 2 are attached when a set
// gets past segment 0 or an enumeration walks them. A node thus holds only
// the segment its group is in. A set (on the thread that joins) and an
// enumeration (on a sending thread) may attach at the same time: attaching
// is serialised by attach_lock_.
#pragma once

#include <cstdint>
#include <mutex>

#include "registry/group_data_manager.h"

namespace orv {

class CRobustGroupDataManager {
 public:
  static constexpr int kSegmentCount = 3;

  CRobustGroupDataManager() = default;
  CRobustGroupDataManager(const CRobustGroupDataManager&) = delete;
  CRobustGroupDataManager& operator=(const CRobustGroupDataManager&) = delete;

  // Attaches to segment 0 and marks it usable when it can be created or
  // attached and checked; the others are tried the first time they are
  // needed. True even when none is usable.
  bool init(uint32_t lock_timeout);
  bool clear();
  bool set(const char* group_name);
  void reset();
  void active();
  void enum_data(GroupEnumVisitor visitor, void* user_data);

  // The segment the last set went into, -1 when none.
  int current() const { return current_index_; }
  // True when segment `number` has been tried and found usable.
  bool usable(int number) const {
    std::lock_guard<std::mutex> hold(attach_lock_);
    return number >= 0 && number < kSegmentCount && usable_[number];
  }

 private:
  // Tries segment `number` the first time (after init); its usable flag.
  bool _attach(int number);

  CGroupDataManager managers_[kSegmentCount];
  bool usable_[kSegmentCount] = {false, false, false};
  bool tried_[kSegmentCount] = {false, false, false};
  bool initialised_ = false;
  uint32_t lock_timeout_ = 0;
  // Guards the flags above and a segment's attachment.
  mutable std::mutex attach_lock_;
  int current_index_ = -1;
};

}  // namespace orv
