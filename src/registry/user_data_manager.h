// The user-data registry: a small key/value store shared by every process of
// a group, one 32768-byte segment per group name, rewritten as a whole under
// the registry's lock on every change. The layout and its walks live in
// registry/user_data_layout.h; this class adds the named segment, the lock
// and the log lines.
#pragma once

#include <cstdint>

#include "base/kernel_object_names.h"
#include "registry/shared_manager_base.h"

namespace orv {

class CUserDataManager : public CSharedManagerBase {
 public:
  static constexpr const char* kDataSuffix = kUserDataSuffix;
  static constexpr const char* kLockSuffix = kUserLockSuffix;

  CUserDataManager() = default;
  ~CUserDataManager() = default;

  // Creates or attaches the group's segment ("<group>@...USERSHAREDDATA").
  bool Init(const char* group_name, uint32_t lock_timeout);
  bool Clear();
  // Stores `length` bytes under `key`, replacing (and moving to the end) an
  // earlier value of the key. Needs room for the old and the new item.
  bool Insert(const char* key, const void* value, uint32_t length);
  // True whether or not the key was present.
  bool Remove(const char* key);
  // True when the key is present; `*size` then holds the value's length. The
  // value is copied only when `buffer` is given and `*size` was large enough.
  bool Find(const char* key, void* buffer, uint32_t* size);

 protected:
  bool _Merge(const uint8_t* old_segment, uint32_t size) override;

 private:
  bool _CheckDataCorrect(uint32_t room);
  bool _insert_data(const uint8_t* key, uint32_t key_length,
                    const uint8_t* value, uint32_t length);
};

}  // namespace orv
