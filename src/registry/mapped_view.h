// Owner of one mapped view of a file mapping: unmaps it when it goes out of
// scope (its address is held by the generic owner, ScopedView). Remembers the
// view's length and whether it was mapped writable.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/scoped_handle.h"

namespace orv {

class MappedView {
 public:
  MappedView() = default;
  MappedView(void* address, size_t size, bool writable)
      : address_(address), size_(address ? size : 0), writable_(writable) {}
  MappedView(const MappedView&) = delete;
  MappedView& operator=(const MappedView&) = delete;

  void* Get() const { return address_.Get(); }
  size_t Size() const { return size_; }
  bool Writable() const { return writable_; }
  explicit operator bool() const { return address_.Valid(); }

  void Reset() {
    address_.Reset();
    size_ = 0;
    writable_ = false;
  }
  void Reset(void* address, size_t size, bool writable) {
    Reset();
    address_.Reset(address);
    size_ = address ? size : 0;
    writable_ = writable;
  }

 private:
  ScopedView address_;
  size_t size_ = 0;
  bool writable_ = false;
};

}  // namespace orv
