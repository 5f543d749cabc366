// The registry lock's own objects and take-overs, against real helper
// processes (registry_lock_helper) and crafted states of those objects.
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

// What a participant of ours finds after a release or a take-over.
void ExpectConsistent(const RegistryLockObjects& own) {
  EXPECT_EQ(own.Record(), 0u);
  EXPECT_EQ(own.Count(), lock_owner::kReleaseCountMax - own.Mirror());
}

// The event as a participant of another make holds it.
ScopedHandle TakeBareEvent(const std::string& name) {
  ScopedHandle bare(CreateEventA(nullptr, FALSE, TRUE, name.c_str()));
  EXPECT_EQ(WaitForSingleObject(bare.Get(), 0), WAIT_OBJECT_0);
  return bare;
}

// The event holds exactly one token: it can be taken once, not twice.
void ExpectOneToken(HANDLE bare) {
  EXPECT_EQ(WaitForSingleObject(bare, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(bare, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(bare);
}

// A fresh lock whose event this test holds as a participant of another make
// would (`bare`), a lock object of ours on it and the lock's own objects, in
// which a test crafts what a holder of ours would have left there.
struct PeerHeldLock {
  // Acquire(200) by our lock object, which waits out the whole time-out
  // first (the event stays consumed).
  RegistryLock::Entry WaitOut() {
    const DWORD start = GetTickCount();
    const RegistryLock::Entry entry = ours.Acquire(200);
    EXPECT_GE(GetTickCount() - start, 180u);
    return entry;
  }
  // After a take-over: W named us; leaving clears it, R and the count
  // agree, and the event holds one token.
  void ExpectTakenOverAndLeave() {
    EXPECT_EQ(own.Owner(), RegistryLock::OwnStamp());
    ours.Release();
    EXPECT_EQ(own.Owner(), 0u);
    ExpectConsistent(own);
    ExpectOneToken(bare.Get());
  }

  const std::string name = UniqueEventName();
  RegistryLock ours;
  const bool created = ours.Create(name);
  ScopedHandle bare = TakeBareEvent(name);
  RegistryLockObjects own{name};
};

// The id of a process that has ended; its object stays while `keep` lives.
DWORD EndedProcess(std::unique_ptr<RegistryLockHelperProcess>* keep) {
  *keep = std::make_unique<RegistryLockHelperProcess>("eventonly", UniqueEventName(),
                                                      std::vector<std::string>{});
  EXPECT_TRUE((*keep)->WaitReady());
  EXPECT_EQ((*keep)->Quit(), 0u);
  return (*keep)->Pid();
}

// The stamp a process of ours with this id would write.
uint64_t StampOf(DWORD pid) {
  ScopedHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  FILETIME creation = {}, exit = {}, kernel = {}, user = {};
  EXPECT_TRUE(process && GetProcessTimes(process.Get(), &creation, &exit, &kernel, &user));
  return lock_owner::Stamp(pid, creation.dwLowDateTime);
}

// Each release takes one count of the semaphore and M follows it; W names
// the holder while it is inside.
TEST(RegistryLock, HolderStampsTheOwnerWordAndItsReleaseTakesOneCount) {
  const std::string name = UniqueEventName();
  RegistryLock lock;
  ASSERT_TRUE(lock.Create(name));
  EXPECT_TRUE(lock.CanTakeOver());
  RegistryLockObjects own(name);
  ASSERT_TRUE(own.Valid());
  EXPECT_EQ(own.Owner(), 0u);
  EXPECT_EQ(own.Count(), lock_owner::kReleaseCountMax);

  ASSERT_EQ(lock.Acquire(0), RegistryLock::kEntered);
  EXPECT_EQ(own.Owner(), RegistryLock::OwnStamp());
  EXPECT_EQ(lock_owner::ProcessId(RegistryLock::OwnStamp()), GetCurrentProcessId());
  lock.Release();
  EXPECT_EQ(own.Owner(), 0u);
  EXPECT_EQ(own.Mirror(), 1u);
  ExpectConsistent(own);

  RegistryLockHelperProcess holder("holdlock", name, {});
  ASSERT_TRUE(holder.WaitReady());
  EXPECT_EQ(own.Owner(), StampOf(holder.Pid()));
  EXPECT_EQ(holder.Quit(), 0u);
  EXPECT_EQ(own.Owner(), 0u);
  EXPECT_EQ(own.Mirror(), 2u);
  ExpectConsistent(own);
  ASSERT_EQ(lock.Acquire(0), RegistryLock::kEntered);  // left properly: free at once
  lock.Release();
}

// The event is consumed by a holder this test plays (with a bare wait) and
// W names someone: a waiter takes over only when that someone has
// certainly ended, and never before its whole time-out.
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
    PeerHeldLock lock;
    ASSERT_TRUE(lock.created);
    lock.own.SetOwner(c.stamp);

    TraceCapture cap(kTraceWarning);
    EXPECT_EQ(lock.WaitOut(), c.expected);
    if (c.expected == RegistryLock::kTakenOver) {
      EXPECT_TRUE(cap.Has("[!P-RL-A!] taken over,pid = " +
                          std::to_string(lock_owner::ProcessId(c.stamp)) + "\n"));
      lock.ExpectTakenOverAndLeave();
    } else {
      EXPECT_EQ(lock.own.Owner(), c.stamp);
      EXPECT_TRUE(cap.OwnMessages().empty());
    }
  }
  EXPECT_EQ(live.Quit(), 0u);
}

// The event is consumed by a holder this test plays (with a bare wait); R
// holds a release record and W is 0, as a holder of ours leaves them between
// clearing W and its release reaching the system. A waiter takes over only
// when that process has ended and the semaphore's count says its release
// never reached the system.
TEST(RegistryLock, TimedOutWaiterTakesOverFromARecordOnlyWhenItsReleaseNeverReachedTheSystem) {
  std::unique_ptr<RegistryLockHelperProcess> ended;
  const DWORD ended_pid = EndedProcess(&ended);
  RegistryLockHelperProcess live("eventonly", UniqueEventName(), {});
  ASSERT_TRUE(live.WaitReady());

  struct Case {
    const char* what;
    DWORD pid;
    uint32_t expected;  // the record's c
    uint32_t taken;     // counts taken from the full semaphore
    RegistryLock::Entry entry;
    bool record_stays;
  };
  const Case cases[] = {
      {"ended, its release never reached the system", ended_pid, 3, 3, RegistryLock::kTakenOver,
       false},
      {"ended, its release reached the system", ended_pid, 3, 4, RegistryLock::kTimedOut, false},
      {"ended, later releases came after it", ended_pid, 3, 6, RegistryLock::kTimedOut, true},
      {"ended, a count that does not fit", ended_pid, 3, 1, RegistryLock::kTimedOut, true},
      {"a live process", live.Pid(), 3, 3, RegistryLock::kTimedOut, true},
      {"this process, another thread leaving", GetCurrentProcessId(), 3, 3,
       RegistryLock::kTimedOut, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PeerHeldLock lock;
    ASSERT_TRUE(lock.created);
    ASSERT_TRUE(lock.own.Take(c.taken));
    lock.own.SetMirror(c.expected + 1);  // as the leaving holder set it
    const uint64_t record = lock_owner::Record(c.pid, c.expected);
    lock.own.SetRecord(record);

    TraceCapture cap(kTraceWarning);
    EXPECT_EQ(lock.WaitOut(), c.entry);
    EXPECT_EQ(lock.own.Record(), c.record_stays ? record : 0u);
    if (c.entry == RegistryLock::kTakenOver) {
      EXPECT_EQ(lock.own.Mirror(), c.expected);  // mended: that release took nothing
      EXPECT_TRUE(cap.Has("[!P-RL-A!] taken over,pid = " + std::to_string(c.pid) + "\n"));
      lock.ExpectTakenOverAndLeave();
    } else {
      EXPECT_EQ(lock.own.Owner(), 0u);
      EXPECT_TRUE(cap.OwnMessages().empty());
    }
  }
  EXPECT_EQ(live.Quit(), 0u);
}

// A holder of ours, a real process, stopped at a step of its release and
// then killed (or left stopped): the next waiter gets in at once when the
// release reached the system, takes over after its time-out when it did
// not, and waits like anyone else while the holder lives. The event holds
// one token afterwards, and the count and M agree again.
TEST(RegistryLock, HolderKilledAtEachStepOfItsReleaseIsRecoveredWithoutASecondToken) {
  struct Case {
    const char* what;
    RegistryLock::ReleaseStep step;
    bool kill;
    bool event_only_takes_it_first;  // a peer of another make enters before our waiter
    RegistryLock::Entry entry;
  };
  const Case cases[] = {
      {"recorded, W not cleared", RegistryLock::kRecorded, true, false, RegistryLock::kTakenOver},
      {"W cleared, before the signal", RegistryLock::kCleared, true, false,
       RegistryLock::kTakenOver},
      {"W cleared, alive", RegistryLock::kCleared, false, false, RegistryLock::kTimedOut},
      {"after the signal", RegistryLock::kSignalled, true, false, RegistryLock::kEntered},
      {"after the signal, a peer got the event", RegistryLock::kSignalled, true, true,
       RegistryLock::kTimedOut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = UniqueEventName();
    RegistryLock waiter;
    ASSERT_TRUE(waiter.Create(name));
    RegistryLockObjects own(name);
    ASSERT_TRUE(own.Valid());
    ASSERT_EQ(waiter.Acquire(0), RegistryLock::kEntered);  // one release before: M is 1
    waiter.Release();

    RegistryLockHelperProcess holder("stopat", name, {std::to_string(c.step)});
    ASSERT_TRUE(holder.WaitReady());
    const DWORD holder_pid = holder.Pid();
    EXPECT_EQ(own.Record(), lock_owner::Record(holder_pid, 1));
    if (c.kill) holder.Kill();
    ScopedHandle bare(CreateEventA(nullptr, FALSE, TRUE, name.c_str()));
    if (c.event_only_takes_it_first) {
      ASSERT_EQ(WaitForSingleObject(bare.Get(), 0), WAIT_OBJECT_0);
    }

    TraceCapture cap(kTraceWarning);
    const DWORD start = GetTickCount();
    EXPECT_EQ(waiter.Acquire(200), c.entry);
    const DWORD took = GetTickCount() - start;
    EXPECT_EQ(cap.Has("[!P-RL-A!] taken over,pid = " + std::to_string(holder_pid) + "\n"),
              c.entry == RegistryLock::kTakenOver);
    if (c.entry == RegistryLock::kEntered) {
      EXPECT_LT(took, 100u);
    } else {
      EXPECT_GE(took, 180u);
    }
    if (c.entry != RegistryLock::kTimedOut) {
      EXPECT_EQ(own.Owner(), RegistryLock::OwnStamp());
      waiter.Release();
      ExpectConsistent(own);
    }
    if (c.event_only_takes_it_first) {
      EXPECT_EQ(own.Record(), 0u);  // judged as reaching the system, and cleared
      SetEvent(bare.Get());
      ExpectConsistent(own);
    }
    if (!c.kill) {
      EXPECT_EQ(holder.Quit(), 0u);  // it finishes its release
      ExpectConsistent(own);
    }
    ExpectOneToken(bare.Get());
  }
}

TEST(RegistryLock, ExactlyOneOfSeveralWaitersTakesOver) {
  std::unique_ptr<RegistryLockHelperProcess> ended;
  const DWORD ended_pid = EndedProcess(&ended);
  for (const bool from_record : {false, true}) {
    SCOPED_TRACE(from_record ? "a release record" : "a stamp");
    PeerHeldLock lock;  // its lock object keeps the objects while the waiters come and go
    ASSERT_TRUE(lock.created && lock.own.Valid());
    if (from_record) {
      lock.own.SetRecord(lock_owner::Record(ended_pid, 0));
    } else {
      lock.own.SetOwner(lock_owner::Stamp(ended_pid, 0));
    }

    constexpr int kWaiters = 8;
    std::atomic<int> ready{0}, taken{0}, timed_out{0}, done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kWaiters; ++i) {
      threads.emplace_back([&] {
        RegistryLock waiter;
        waiter.Create(lock.name);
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
    EXPECT_EQ(lock.own.Owner(), 0u);
    ExpectConsistent(lock.own);
    ExpectOneToken(lock.bare.Get());
  }
}

// Once M passes 2^30 the holder puts the semaphore's counts back.
TEST(RegistryLock, HolderReplenishesTheSemaphoreLongBeforeItRunsOut) {
  const std::string name = UniqueEventName();
  RegistryLock lock;
  ASSERT_TRUE(lock.Create(name));
  RegistryLockObjects own(name);
  ASSERT_TRUE(own.Take(5));
  own.SetMirror(lock_owner::kReplenishAbove);
  ASSERT_EQ(lock.Acquire(0), RegistryLock::kEntered);
  EXPECT_EQ(own.Mirror(), lock_owner::kReplenishAbove);  // not past it yet
  lock.Release();
  ASSERT_EQ(lock.Acquire(0), RegistryLock::kEntered);
  EXPECT_EQ(own.Mirror(), 0u);
  EXPECT_EQ(own.Count(), lock_owner::kReleaseCountMax);
  lock.Release();
  EXPECT_EQ(own.Mirror(), 1u);
  ExpectConsistent(own);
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
// holds its name), one line says so and the lock works as the bare event.
TEST(RegistryLock, SetUpFailureIsLoggedOnceAndTheBareEventStillLocks) {
  struct Case {
    const char* what;
    std::string (*name_of)(const std::string&);
    const char* line;
  };
  const Case cases[] = {
      {"release semaphore", lock_owner::SemaphoreName,
       "[!P-RL-C!] release semaphore failed,code = 6, no take-over\n"},
      {"owner segment", lock_owner::SegmentName,
       "[!P-RL-C!] owner segment failed,code = 6, no take-over\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = UniqueEventName();
    ScopedHandle squatter(CreateEventA(nullptr, TRUE, FALSE, c.name_of(name).c_str()));
    ASSERT_TRUE(squatter);

    TraceCapture cap(kTraceTrace);
    RegistryLock lock;
    ASSERT_TRUE(lock.Create(name));
    EXPECT_TRUE(lock.Valid());
    EXPECT_FALSE(lock.CanTakeOver());
    ASSERT_EQ(lock.Acquire(0), RegistryLock::kEntered);
    lock.Release();
    ASSERT_EQ(lock.Acquire(0), RegistryLock::kEntered);
    EXPECT_EQ(cap.OwnMessages(), std::vector<std::string>{c.line});

    RegistryLock other;
    ASSERT_TRUE(other.Create(name));
    EXPECT_EQ(other.Acquire(100), RegistryLock::kTimedOut);
    lock.Release();
    EXPECT_EQ(other.Acquire(0), RegistryLock::kEntered);
    other.Release();
  }
}

}  // namespace

}  // namespace orv
