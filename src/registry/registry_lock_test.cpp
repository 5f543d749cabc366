// The registry lock's own objects and take-overs, against real helper
// processes (registry_lock_helper) killed at each instant of a hold, and
// states of those objects made with the lock's own system calls.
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
#include "support/registry_lock_helper_process.h"
#include "support/registry_lock_objects.h"
#include "support/trace_capture.h"

namespace orv {

namespace {

std::string UniqueEventName() {
  static int serial = 0;
  return "ORVTEST-RL-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial) +
         "@LOCK";
}

// What a participant of ours finds once nobody of ours holds the lock.
void ExpectConsistent(const RegistryLockObjects& own) {
  EXPECT_EQ(own.Owner(), 0u);
  EXPECT_NE(own.Count(), RegistryLockObjects::kNoCount);
  EXPECT_FALSE(own.HolderInside());
}

// The event holds exactly one token: it can be taken once, not twice.
void ExpectOneToken(HANDLE bare) {
  EXPECT_EQ(WaitForSingleObject(bare, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(bare, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(bare);
}

// The stamp a process of ours with this id would write.
uint64_t StampOf(DWORD pid) {
  ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  FILETIME creation = {}, exit = {}, kernel = {}, user = {};
  EXPECT_TRUE(process && GetProcessTimes(process.Get(), &creation, &exit, &kernel, &user));
  return lock_owner::Stamp(pid, creation.dwLowDateTime);
}

// The mutex as another thread finds it: WaitForSingleObject's result (the
// thread lets it go again when it got it).
DWORD MutexSeenByAnotherThread(RegistryLockObjects* own) {
  DWORD w = WAIT_FAILED;
  std::thread([&] {
    w = own->TakeMutex();
    if (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) own->ReleaseMutexHeld();
  }).join();
  return w;
}

// An entry takes the event, the mutex and one count; its release gives the
// first two back and takes another count. W names the holder while inside.
TEST(RegistryLock, EntryTakesTheMutexAndACountAndTheReleaseAnother) {
  const std::string name = UniqueEventName();
  RegistryLock lock;
  ASSERT_TRUE(lock.Create(name));
  EXPECT_TRUE(lock.CanTakeOver());
  RegistryLockObjects own(name);
  ASSERT_TRUE(own.Valid());
  EXPECT_EQ(own.Count(), lock_owner::kCountMax);
  ExpectConsistent(own);

  ASSERT_EQ(lock.Acquire(0), RegistryLock::kEntered);
  EXPECT_EQ(own.Owner(), RegistryLock::OwnStamp());
  EXPECT_EQ(lock_owner::ProcessId(RegistryLock::OwnStamp()), GetCurrentProcessId());
  EXPECT_EQ(own.Count(), lock_owner::kCountMax - 1);
  EXPECT_EQ(MutexSeenByAnotherThread(&own), static_cast<DWORD>(WAIT_TIMEOUT));
  lock.Release();
  EXPECT_EQ(own.Count(), lock_owner::kCountMax - 2);
  EXPECT_EQ(MutexSeenByAnotherThread(&own), WAIT_OBJECT_0);
  ExpectConsistent(own);

  RegistryLockHelperProcess holder("holdlock", name, {});
  ASSERT_TRUE(holder.WaitReady());
  EXPECT_EQ(own.Owner(), StampOf(holder.Pid()));
  EXPECT_TRUE(own.HolderInside());
  EXPECT_EQ(holder.Quit(), 0u);
  ExpectConsistent(own);
  ASSERT_EQ(lock.Acquire(0), RegistryLock::kEntered);  // left properly: free at once
  lock.Release();
}

// A holder of ours, a real process, stopped at an instant of its hold and
// then killed (or left alive): the next waiter gets in at once when the
// event was set, takes over after its time-out when the dead one had it, and
// waits like anyone else while the holder lives or a peer has the event. The
// event holds one token afterwards and the objects agree again.
TEST(RegistryLock, HolderKilledAtAnyInstantIsRecoveredWithoutASecondToken) {
  enum Stop { kInside = -1, kGranted = 0, kSet = 1, kSplit = 2 };  // the helper's instants
  struct Case {
    const char* what;
    Stop stop;
    bool kill;
    bool peer_takes_it_first;  // a participant of another make enters before our waiter
    RegistryLock::Entry entry;
    bool logs_its_pid;  // it had stamped W
  };
  const Case cases[] = {
      {"inside", kInside, true, false, RegistryLock::kTakenOver, true},
      {"inside, alive", kInside, false, false, RegistryLock::kTimedOut, false},
      {"granted, not stamped yet", kGranted, true, false, RegistryLock::kTakenOver, false},
      {"granted, alive", kGranted, false, false, RegistryLock::kTimedOut, false},
      {"set, the mutex not let go", kSet, true, false, RegistryLock::kEntered, false},
      {"set, a peer got the event", kSet, true, true, RegistryLock::kTimedOut, false},
      {"set, alive", kSet, false, false, RegistryLock::kTimedOut, false},
      {"set without its take (split)", kSplit, true, false, RegistryLock::kEntered, false},
      {"split, alive", kSplit, false, false, RegistryLock::kTimedOut, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = UniqueEventName();
    RegistryLock waiter;
    ASSERT_TRUE(waiter.Create(name));
    RegistryLockObjects own(name);
    ASSERT_TRUE(own.Valid());
    ASSERT_EQ(waiter.Acquire(0), RegistryLock::kEntered);  // one hold before
    waiter.Release();

    std::unique_ptr<RegistryLockHelperProcess> holder =
        c.stop == kInside ? std::make_unique<RegistryLockHelperProcess>(
                                "holdlock", name, std::vector<std::string>{})
                          : std::make_unique<RegistryLockHelperProcess>(
                                "stopat", name, std::vector<std::string>{std::to_string(c.stop)});
    ASSERT_TRUE(holder->WaitReady());
    const DWORD holder_pid = holder->Pid();
    if (c.kill) holder->Kill();
    ScopedHandle bare(CreateEventA(nullptr, FALSE, TRUE, name.c_str()));
    if (c.peer_takes_it_first) {
      ASSERT_EQ(WaitForSingleObject(bare.Get(), 0), WAIT_OBJECT_0);
    }

    TraceCapture cap(kTraceWarning);
    const DWORD start = GetTickCount();
    EXPECT_EQ(waiter.Acquire(200), c.entry);
    const DWORD took = GetTickCount() - start;
    if (c.entry == RegistryLock::kTakenOver) {
      EXPECT_EQ(cap.OwnMessages(),
                std::vector<std::string>{"[!P-RL-A!] taken over,pid = " +
                                         std::to_string(c.logs_its_pid ? holder_pid : 0) + "\n"});
    } else {
      EXPECT_TRUE(cap.OwnMessages().empty());
    }
    if (c.entry == RegistryLock::kEntered) {
      EXPECT_LT(took, 100u);
    } else {
      EXPECT_GE(took, 180u);
    }
    if (c.entry != RegistryLock::kTimedOut) {
      EXPECT_EQ(own.Owner(), RegistryLock::OwnStamp());
      EXPECT_TRUE(own.HolderInside());  // mended after a split
      waiter.Release();
      ExpectConsistent(own);
    }
    if (c.peer_takes_it_first) {
      SetEvent(bare.Get());
      ASSERT_EQ(waiter.Acquire(0), RegistryLock::kEntered);  // the mutex let go again
      waiter.Release();
      ExpectConsistent(own);
    }
    if (!c.kill) {
      EXPECT_EQ(holder->Quit(), 0u);  // it finishes its hold
      ExpectConsistent(own);
    }
    ExpectOneToken(bare.Get());
  }
}

// The mutex marks the thread, not the process: a holder thread that ends
// without leaving is taken over while its process lives on.
TEST(RegistryLock, HolderThreadThatEndedWithoutLeavingIsTakenOver) {
  const std::string name = UniqueEventName();
  RegistryLock lock;
  ASSERT_TRUE(lock.Create(name));
  RegistryLockObjects own(name);
  std::thread([&name] {
    RegistryLock holder;
    ASSERT_TRUE(holder.Create(name));
    ASSERT_EQ(holder.Acquire(0), RegistryLock::kEntered);
  }).join();  // the thread ends inside; its lock object closes its handles
  TraceCapture cap(kTraceWarning);
  EXPECT_EQ(lock.Acquire(200), RegistryLock::kTakenOver);
  EXPECT_TRUE(cap.Has("[!P-RL-A!] taken over,pid = " + std::to_string(GetCurrentProcessId()) +
                      "\n"));
  lock.Release();
  ExpectConsistent(own);
  ASSERT_EQ(lock.Acquire(0), RegistryLock::kEntered);
  lock.Release();
}

TEST(RegistryLock, ExactlyOneOfSeveralWaitersTakesOver) {
  const std::string name = UniqueEventName();
  RegistryLock keeper;  // keeps the objects while the waiters come and go
  ASSERT_TRUE(keeper.Create(name));
  RegistryLockObjects own(name);
  ASSERT_TRUE(own.Valid());
  {
    RegistryLockHelperProcess holder("holdlock", name, {});
    ASSERT_TRUE(holder.WaitReady());
    holder.Kill();
  }
  constexpr int kWaiters = 8;
  std::atomic<int> ready{0}, taken{0}, timed_out{0}, done{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kWaiters; ++i) {
    threads.emplace_back([&] {
      RegistryLock waiter;
      waiter.Create(name);
      ++ready;
      while (ready < kWaiters) YieldProcessor();  // all time out together
      const RegistryLock::Entry e = waiter.Acquire(200);
      ++(e == RegistryLock::kTakenOver ? taken : timed_out);
      ++done;
      if (e == RegistryLock::kTakenOver) {
        while (done < kWaiters) Sleep(1);  // hold until every other wait ended
        waiter.Release();
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(taken, 1);
  EXPECT_EQ(timed_out, kWaiters - 1);
  ExpectConsistent(own);
  ScopedHandle bare(CreateEventA(nullptr, FALSE, TRUE, name.c_str()));
  ExpectOneToken(bare.Get());
}

// The count the lock finds when its semaphore already exists: one that says
// "inside" beside a mutex made afresh (its holder gone with its mutex) is put
// back to "outside"; one running low is filled up again by the next holder,
// keeping what it says.
TEST(RegistryLock, CountIsMendedBesideAFreshMutexAndFilledUpBeforeItRunsOut) {
  struct Case {
    const char* what;
    uint32_t initial;      // the older semaphore's count
    uint32_t inside;       // the count while the first holder of ours is inside
  };
  const Case cases[] = {
      {"says inside, beside a fresh mutex", lock_owner::kCountMax - 5,
       lock_owner::kCountMax - 7},
      {"says outside", lock_owner::kCountMax - 6, lock_owner::kCountMax - 7},
      {"running low", 1001, lock_owner::kCountMax - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = UniqueEventName();
    ScopedHandle older(CreateSemaphoreA(nullptr, static_cast<LONG>(c.initial),
                                        lock_owner::kCountMax,
                                        lock_owner::SemaphoreName(name).c_str()));
    ASSERT_TRUE(older);
    RegistryLock lock;
    ASSERT_TRUE(lock.Create(name));
    RegistryLockObjects own(name);
    EXPECT_FALSE(own.HolderInside());
    ASSERT_EQ(lock.Acquire(0), RegistryLock::kEntered);
    EXPECT_EQ(own.Count(), c.inside);
    lock.Release();
    EXPECT_EQ(own.Count(), c.inside - 1);
    ExpectConsistent(own);
  }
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

// When one of our objects cannot be had (here an object of another kind
// holds its name), the lock works as the bare event, and one line per
// process says so, however often locks are created.
TEST(RegistryLock, SetUpFailureIsLoggedOncePerProcessAndTheBareEventStillLocks) {
  using NameOf = std::string (*)(const std::string&);
  const NameOf squatted[] = {lock_owner::MutexName, lock_owner::SemaphoreName,
                             lock_owner::SegmentName};
  TraceCapture cap(kTraceTrace);
  for (const NameOf name_of : squatted) {
    const std::string name = UniqueEventName();
    ScopedHandle squatter(CreateEventA(nullptr, TRUE, FALSE, name_of(name).c_str()));
    ASSERT_TRUE(squatter);
    for (int i = 0; i < 3; ++i) {
      RegistryLock lock;
      ASSERT_TRUE(lock.Create(name));
      EXPECT_TRUE(lock.Valid());
      EXPECT_FALSE(lock.CanTakeOver());
      ASSERT_EQ(lock.Acquire(0), RegistryLock::kEntered);
      RegistryLock other;
      ASSERT_TRUE(other.Create(name));
      EXPECT_EQ(other.Acquire(100), RegistryLock::kTimedOut);
      lock.Release();
      EXPECT_EQ(other.Acquire(0), RegistryLock::kEntered);
      other.Release();
    }
  }
  EXPECT_EQ(cap.OwnMessages(),
            std::vector<std::string>{"[!P-RL-C!] owner mutex failed,code = 6, no take-over\n"});
}

}  // namespace

}  // namespace orv
