// ScopedGeneric<T, Traits>: the one owner of a resource of any kind (a kernel
// handle, a window, a mapped view, ...), released when the owner goes out of
// scope or is reset. What "none" is and how a value is released come from the
// traits, so each kind of handle is a one-line alias (base/scoped_handle.h)
// rather than a class of its own.
//
//   struct Traits {
//     static T InvalidValue();    // what a default owner holds
//     static bool IsValid(T);     // whether a value is owned at all
//     static void Free(T);        // releases a valid value
//   };
//
// Platform-free. An owner belongs to one thread at a time; it takes no lock.
#pragma once

namespace orv {

template <typename T, typename Traits>
class ScopedGeneric {
 public:
  using element_type = T;
  using traits_type = Traits;

  ScopedGeneric() : value_(Traits::InvalidValue()) {}
  explicit ScopedGeneric(T value) : value_(value) {}
  ~ScopedGeneric() { Reset(); }

  ScopedGeneric(ScopedGeneric&& other) noexcept : value_(other.Release()) {}
  ScopedGeneric& operator=(ScopedGeneric&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ScopedGeneric(const ScopedGeneric&) = delete;
  ScopedGeneric& operator=(const ScopedGeneric&) = delete;

  T Get() const { return value_; }
  bool Valid() const { return Traits::IsValid(value_); }
  explicit operator bool() const { return Valid(); }

  // Gives the value up without releasing it.
  T Release() {
    T value = value_;
    value_ = Traits::InvalidValue();
    return value;
  }
  // Releases what is owned and takes `value`. Resetting to the value already
  // owned keeps it (releasing it would leave the owner holding a dead value).
  void Reset(T value = Traits::InvalidValue()) {
    if (value != value_ && Valid()) Traits::Free(value_);
    value_ = value;
  }

 private:
  T value_;
};

}  // namespace orv
