// Keeps a registry's mapped view in place while threads of this process read
// it: whatever maps, remaps or unmaps the view (a manager's Init, Open and
// Clear) holds the lock exclusively; every walk of the view holds it shared.
// The segment's cross-process lock (SharedLock) orders writers of all
// processes; this one only keeps the memory of this process's view valid.
//
// A slim reader/writer lock: the shared side, while nobody holds or waits
// for the exclusive side, is taken and left with one interlocked operation
// each and no system call. Not recursive: a holder never takes it again.
#pragma once

namespace orv {

class ViewLock {
 public:
  ViewLock() = default;
  ViewLock(const ViewLock&) = delete;
  ViewLock& operator=(const ViewLock&) = delete;

  // Waits until no exclusive holder remains.
  class Shared {
   public:
    explicit Shared(ViewLock& lock);
    ~Shared();
    Shared(const Shared&) = delete;
    Shared& operator=(const Shared&) = delete;

   private:
    ViewLock& lock_;
  };

  // Does not wait: Held() is false while the view is being changed.
  class TryShared {
   public:
    explicit TryShared(ViewLock& lock);
    ~TryShared();
    TryShared(const TryShared&) = delete;
    TryShared& operator=(const TryShared&) = delete;
    bool Held() const { return held_; }

   private:
    ViewLock& lock_;
    bool held_;
  };

  // Waits until every shared holder has left.
  class Exclusive {
   public:
    explicit Exclusive(ViewLock& lock);
    ~Exclusive();
    Exclusive(const Exclusive&) = delete;
    Exclusive& operator=(const Exclusive&) = delete;

   private:
    ViewLock& lock_;
  };

 private:
  void* srw_ = nullptr;  // an SRWLOCK; SRWLOCK_INIT is all zero
};

}  // namespace orv
