// One segment of the machine-wide group directory (numbered 0, 1 or 2; its
// names carry no base name). Only set takes the lock; active and enum_data
// work without it. The table itself lives in registry/group_table.h.
#pragma once

#include <cstdint>

#include "registry/group_table.h"
#include "registry/shared_manager_base.h"

namespace orv {

// Gets one used entry's name and the caller's data; false stops the walk.
using GroupEnumVisitor = group_table::Visitor;

class CGroupDataManager : public CSharedManagerBase {
 public:
  CGroupDataManager() = default;
  ~CGroupDataManager() = default;

  bool init(uint32_t lock_timeout, uint32_t number);
  bool clear();
  // Writes `group_name` (at most 15 characters) into its own entry, a free
  // one, or the least recently active one, and makes it the current entry.
  bool set(const char* group_name);
  // Frees nothing: an entry stays until set takes it over as the oldest.
  void reset();
  // Refreshes the current entry's time.
  void active();
  void enum_data(GroupEnumVisitor visitor, void* user_data);

  // The kernel names of segment `number` (for tools and tests).
  static void MappingName(uint32_t number, char (&name)[128]);
  static void EventName(uint32_t number, char (&name)[128]);

 protected:
  // The directory never moves to another base name.
  bool _Merge(const uint8_t* old_segment, uint32_t size) override;

 private:
  group_table::FindResult _find(const char* group_name);

  int current_index_ = -1;
};

}  // namespace orv
