// Owner of one mapped view of a file mapping: unmaps it when it goes out of
// scope. Remembers the view's length and whether it was mapped writable.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

namespace orv {

class MappedView {
 public:
  MappedView() = default;
  MappedView(void* address, size_t size, bool writable)
      : address_(address), size_(address ? size : 0), writable_(writable) {}
  ~MappedView() { Reset(); }
  MappedView(const MappedView&) = delete;
  MappedView& operator=(const MappedView&) = delete;

  void* Get() const { return address_; }
  size_t Size() const { return size_; }
  bool Writable() const { return writable_; }
  explicit operator bool() const { return address_ != nullptr; }

  void Reset() {
    if (address_) UnmapViewOfFile(address_);
    address_ = nullptr;
    size_ = 0;
    writable_ = false;
  }
  void Reset(void* address, size_t size, bool writable) {
    Reset();
    address_ = address;
    size_ = address ? size : 0;
    writable_ = writable;
  }

 private:
  void* address_ = nullptr;
  size_t size_ = 0;
  bool writable_ = false;
};

}  // namespace orv
