// Common machinery of the registries: one named segment, its cross-process
// lock and time-out, creation with initialisation or attachment with a check,
// read-only opening, and moving to another base name with a merge of the old
// content. Only the registries derive from it.
#pragma once

#include <cstdint>
#include <string>

#include "registry/registry_lock.h"
#include "registry/shared_data_base.h"

namespace orv {

// Both get the view and the number of bytes mapped there, which they must not
// go beyond (read them with registry/segment_span.h).
// Writes the header into a new segment (zero-filling it first).
using SharedSegmentInit = void (*)(uint8_t* view, uint32_t size);
// Accepts an existing segment only when its header matches.
using SharedSegmentCheck = bool (*)(const uint8_t* view, uint32_t size);

class CSharedManagerBase {
 public:
  CSharedManagerBase(const CSharedManagerBase&) = delete;
  CSharedManagerBase& operator=(const CSharedManagerBase&) = delete;

  bool IsOpen() const { return open_; }
  // The view's first byte, null when nothing is mapped.
  void* GetData() const { return segment_.GetData(); }

 protected:
  CSharedManagerBase() = default;
  // Not virtual: a registry is never deleted through its base.
  ~CSharedManagerBase() = default;

  // Kernel names: base name, "@", suffix.
  bool _Init(const char* base_name, uint32_t lock_timeout, const char* lock_suffix,
             const char* data_suffix, uint32_t size, SharedSegmentInit init,
             SharedSegmentCheck check);
  bool _Init(const char* mapping_name, const char* event_name, uint32_t size,
             uint32_t lock_timeout, SharedSegmentInit init, SharedSegmentCheck check);
  bool _Open(const char* base_name, const char* data_suffix, uint32_t size,
             SharedSegmentCheck check);
  bool _Open(const char* mapping_name, uint32_t size, SharedSegmentCheck check);
  void _Clear();
  // Gets the old segment's bytes (a private copy) after the manager moved to
  // a new base name; the new segment is attached by then.
  virtual bool _Merge(const uint8_t* old_segment, uint32_t size) = 0;

  // The mapped view and how many bytes of it a registry may use: the size
  // given to _Init/_Open, or less when less is mapped. Null and 0 when
  // nothing is mapped. _WritableView is null after _Open (read-only view).
  const uint8_t* _View() const { return static_cast<const uint8_t*>(segment_.GetData()); }
  uint8_t* _WritableView() const {
    return segment_.Writable() ? static_cast<uint8_t*>(segment_.GetData()) : nullptr;
  }
  uint32_t _ViewSize() const;
  // The base name the manager is attached under by _Init; empty otherwise.
  const std::string& _CurrentName() const { return current_name_; }

 private:
  friend class SharedLock;

  CSharedDataBase segment_;
  RegistryLock lock_;
  uint32_t lock_timeout_ = 0xFFFFFFFFu;  // INFINITE
  std::string current_name_;
  bool open_ = false;
  uint32_t segment_size_ = 0;
};

}  // namespace orv
