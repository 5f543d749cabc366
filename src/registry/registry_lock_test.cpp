// The registry lock's owner word and take-over, against real helper processes
// (registry_lock_helper) and crafted owner words.
#include "registry/registry_lock.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/scoped_handle.h"
#include "registry/lock_owner.h"
#include "registry/mapped_view.h"
#include "support/registry_lock_helper_process.h"
#include "support/trace_capture.h"

namespace orv {

namespace {

std::string UniqueEventName() {
  static int serial = 0;
  return "ORVTEST-RL-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial) +
         "@LOCK";
}

// The owner word of a lock, mapped by this test as any process of ours would.
class OwnerWord {
 public:
  explicit OwnerWord(const std::string& event_name)
      : mapping_(OpenFileMappingA(FILE_MAP_WRITE, FALSE,
                                  lock_owner::SegmentName(event_name).c_str())),
        view_(mapping_ ? MapViewOfFile(mapping_.Get(), FILE_MAP_WRITE, 0, 0,
                                       lock_owner::kSegmentSize)
                       : nullptr,
              lock_owner::kSegmentSize, true) {}
  bool Valid() const { return static_cast<bool>(view_); }
  uint64_t Read() const {
    return static_cast<uint64_t>(InterlockedCompareExchange64(Word(), 0, 0));
  }
  void Write(uint64_t stamp) { InterlockedExchange64(Word(), static_cast<LONG64>(stamp)); }

 private:
  volatile LONG64* Word() const { return static_cast<volatile LONG64*>(view_.Get()); }
  ScopedHandle mapping_;
  MappedView view_;
};

// The stamp a process of ours with this id would write.
uint64_t StampOf(DWORD pid) {
  ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  FILETIME creation = {}, exit = {}, kernel = {}, user = {};
  EXPECT_TRUE(process && GetProcessTimes(process.Get(), &creation, &exit, &kernel, &user));
  return lock_owner::Stamp(pid, creation.dwLowDateTime);
}

TEST(RegistryLock, HolderStampsTheOwnerWordAndClearsItWhenLeaving) {
  const std::string name = UniqueEventName();
  RegistryLock lock;
  ASSERT_TRUE(lock.Create(name));
  EXPECT_TRUE(lock.CanTakeOver());
  OwnerWord word(name);
  ASSERT_TRUE(word.Valid());
  EXPECT_EQ(word.Read(), 0u);

  ASSERT_EQ(lock.Acquire(0), RegistryLock::kEntered);
  EXPECT_EQ(word.Read(), RegistryLock::OwnStamp());
  EXPECT_EQ(lock_owner::ProcessId(RegistryLock::OwnStamp()), GetCurrentProcessId());
  lock.Release();
  EXPECT_EQ(word.Read(), 0u);

  RegistryLockHelperProcess holder("holdlock", name, {});
  ASSERT_TRUE(holder.WaitReady());
  EXPECT_EQ(word.Read(), StampOf(holder.Pid()));
  EXPECT_EQ(holder.Quit(), 0u);
  EXPECT_EQ(word.Read(), 0u);
  ASSERT_EQ(lock.Acquire(0), RegistryLock::kEntered);  // left properly: free at once
  lock.Release();
}

// The event is consumed by a holder this test plays (with a bare wait) and
// the owner word names someone: a waiter takes over only when that someone
// has certainly ended, and never before its whole time-out.
TEST(RegistryLock, TimedOutWaiterTakesOverOnlyFromAStampWhoseProcessEnded) {
  RegistryLockHelperProcess live("eventonly", UniqueEventName(), {});
  ASSERT_TRUE(live.WaitReady());
  const uint64_t live_stamp = StampOf(live.Pid());

  RegistryLockHelperProcess ended_but_open("eventonly", UniqueEventName(), {});
  ASSERT_TRUE(ended_but_open.WaitReady());
  const uint64_t ended_but_open_stamp = StampOf(ended_but_open.Pid());
  EXPECT_EQ(ended_but_open.Quit(), 0u);  // ended; our handle keeps its object

  uint64_t gone_stamp = 0;
  {
    RegistryLockHelperProcess gone("eventonly", UniqueEventName(), {});
    ASSERT_TRUE(gone.WaitReady());
    gone_stamp = StampOf(gone.Pid());
    EXPECT_EQ(gone.Quit(), 0u);
  }  // no handle left: the id may be given to a new process or thread

  struct Case {
    const char* what;
    uint64_t stamp;
    RegistryLock::Entry expected;
  };
  const Case cases[] = {
      {"no stamp: an event-only holder", 0, RegistryLock::kTimedOut},
      {"a live process", live_stamp, RegistryLock::kTimedOut},
      {"this process, another thread holding", RegistryLock::OwnStamp(), RegistryLock::kTimedOut},
      {"a live process's id, another creation time (id reused)",
       lock_owner::Stamp(lock_owner::ProcessId(live_stamp),
                         lock_owner::CreationTimeLow(live_stamp) ^ 1),
       RegistryLock::kTakenOver},
      {"an ended process whose object is still held open", ended_but_open_stamp,
       RegistryLock::kTakenOver},
      {"an ended process nobody holds", gone_stamp, RegistryLock::kTakenOver},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = UniqueEventName();
    RegistryLock waiter;
    ASSERT_TRUE(waiter.Create(name));
    ScopedHandle bare(CreateEventA(nullptr, FALSE, TRUE, name.c_str()));
    ASSERT_EQ(WaitForSingleObject(bare.Get(), 0), WAIT_OBJECT_0);
    OwnerWord word(name);
    word.Write(c.stamp);

    TraceCapture cap(kTraceWarning);
    const DWORD start = GetTickCount();
    EXPECT_EQ(waiter.Acquire(200), c.expected);
    EXPECT_GE(GetTickCount() - start, 180u);
    if (c.expected == RegistryLock::kTakenOver) {
      EXPECT_EQ(word.Read(), RegistryLock::OwnStamp());
      EXPECT_TRUE(cap.Has("[!P-RL-A!] taken over,pid = " +
                          std::to_string(lock_owner::ProcessId(c.stamp)) + "\n"));
      waiter.Release();
      EXPECT_EQ(word.Read(), 0u);
      EXPECT_EQ(WaitForSingleObject(bare.Get(), 0), WAIT_OBJECT_0);  // set again, once
      EXPECT_EQ(WaitForSingleObject(bare.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT));
    } else {
      EXPECT_EQ(word.Read(), c.stamp);
      EXPECT_TRUE(cap.OwnMessages().empty());
    }
  }
  EXPECT_EQ(live.Quit(), 0u);
}

TEST(RegistryLock, ExactlyOneOfSeveralWaitersTakesOver) {
  const std::string name = UniqueEventName();
  uint64_t dead_stamp = 0;
  {
    RegistryLockHelperProcess dead("eventonly", UniqueEventName(), {});
    ASSERT_TRUE(dead.WaitReady());
    dead_stamp = StampOf(dead.Pid());
    EXPECT_EQ(dead.Quit(), 0u);
  }
  RegistryLock keeper;  // keeps the lock's objects while the waiters come and go
  ASSERT_TRUE(keeper.Create(name));
  ScopedHandle bare(CreateEventA(nullptr, FALSE, TRUE, name.c_str()));
  ASSERT_EQ(WaitForSingleObject(bare.Get(), 0), WAIT_OBJECT_0);
  OwnerWord word(name);
  ASSERT_TRUE(word.Valid());
  word.Write(dead_stamp);

  constexpr int kWaiters = 8;
  std::atomic<int> ready{0}, taken{0}, timed_out{0}, done{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kWaiters; ++i) {
    threads.emplace_back([&] {
      RegistryLock lock;
      lock.Create(name);
      ++ready;
      while (ready < kWaiters) YieldProcessor();  // all time out together
      const RegistryLock::Entry e = lock.Acquire(200);
      ++(e == RegistryLock::kTakenOver ? taken : timed_out);
      ++done;
      if (e == RegistryLock::kTakenOver) {
        while (done < kWaiters) Sleep(1);  // hold until every other wait ended
        lock.Release();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(taken, 1);
  EXPECT_EQ(timed_out, kWaiters - 1);
  EXPECT_EQ(word.Read(), 0u);
}

// A waiter that stops (suspended) or dies while it waits holds nothing: when
// the holder leaves, the next one gets in at once.
TEST(RegistryLock, SuspendedOrKilledWaiterDelaysNobody) {
  for (const bool kill : {false, true}) {
    SCOPED_TRACE(kill ? "killed" : "suspended");
    const std::string name = UniqueEventName();
    RegistryLock holder;
    ASSERT_TRUE(holder.Create(name));
    ASSERT_EQ(holder.Acquire(0), RegistryLock::kEntered);
    RegistryLockHelperProcess waiter("waitlock", name, {"20000"});
    ASSERT_TRUE(waiter.WaitReady());
    Sleep(200);  // well inside its wait by now
    if (kill) waiter.Kill(); else waiter.Suspend();
    holder.Release();

    RegistryLock next;
    ASSERT_TRUE(next.Create(name));
    const DWORD start = GetTickCount();
    EXPECT_EQ(next.Acquire(1000), RegistryLock::kEntered);
    EXPECT_LT(GetTickCount() - start, 100u);
    next.Release();
    if (!kill) {
      waiter.Resume();
      EXPECT_EQ(waiter.Quit(), 0u);  // it got in once it ran again
    }
  }
}

// When the owner segment cannot be had (here an object of another kind holds
// its name), one line says so and the lock works as the bare event.
TEST(RegistryLock, SetUpFailureIsLoggedOnceAndTheBareEventStillLocks) {
  const std::string name = UniqueEventName();
  ScopedHandle squatter(
      CreateEventA(nullptr, TRUE, FALSE, lock_owner::SegmentName(name).c_str()));
  ASSERT_TRUE(squatter);

  TraceCapture cap(kTraceTrace);
  RegistryLock lock;
  ASSERT_TRUE(lock.Create(name));
  EXPECT_TRUE(lock.Valid());
  EXPECT_FALSE(lock.CanTakeOver());
  ASSERT_EQ(lock.Acquire(0), RegistryLock::kEntered);
  lock.Release();
  ASSERT_EQ(lock.Acquire(0), RegistryLock::kEntered);
  EXPECT_EQ(cap.OwnMessages(),
            std::vector<std::string>{"[!P-RL-C!] owner segment failed,code = 6, no take-over\n"});

  RegistryLock other;
  ASSERT_TRUE(other.Create(name));
  EXPECT_EQ(other.Acquire(100), RegistryLock::kTimedOut);
  lock.Release();
  EXPECT_EQ(other.Acquire(0), RegistryLock::kEntered);
  other.Release();
}

}  // namespace

}  // namespace orv
