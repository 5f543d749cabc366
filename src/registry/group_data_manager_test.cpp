#include "registry/group_data_manager.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/scoped_handle.h"
#include "registry/robust_group_data_manager.h"
#include "registry/shared_lock.h"
#include "support/child_process.h"
#include "support/trace_capture.h"

namespace orv {

namespace {

// Gives the tests direct access to the mapped table. Reads and writes through it bypass the
// registry lock, which also lets a test look at a segment whose lock is held elsewhere.
class TestGroupManager : public CGroupDataManager {
 public:
  uint8_t* View() { return static_cast<uint8_t*>(GetData()); }
  SegmentWriter Writer() { return SegmentWriter(View(), group_table::kSegmentSize); }
  uint32_t Time(uint32_t i) {
    return Writer().U32Or0(group_table::EntryOffset(i) + group_table::kTimeOffset);
  }
  std::string Name(uint32_t i) {
    char name[group_table::kNameSize + 1];
    group_table::ReadName(Writer(), i, name);
    return name;
  }
};

std::vector<std::string> Names(CRobustGroupDataManager& groups) {
  std::vector<std::string> names;
  // The lambda captures nothing, so it converts to the plain function pointer a visitor has to be,
  // and the vector travels through the user pointer. Returning true keeps the walk going to the
  // end.
  groups.enum_data(
      [](const char* name, void* user) {
        static_cast<std::vector<std::string>*>(user)->push_back(name);
        return true;
      },
      &names);
  return names;
}

// Holds a manager's registry lock on another thread until destroyed.
class LockHolder {
 public:
  // Returns only after the thread has tried for the lock. entered_ is stored before held_, so
  // Entered is final by the time the constructor is done.
  explicit LockHolder(CSharedManagerBase& manager)
      : thread_([this, &manager] {
          SharedLock lock(manager);
          entered_ = !lock.IsTimeout();
          held_ = true;
          while (!release_) Sleep(5);
        }) {
    while (!held_) Sleep(5);
  }
  // The thread leaves its loop, gives up the lock and is joined, so the manager it refers to must
  // outlive this object.
  ~LockHolder() {
    release_ = true;
    thread_.join();
  }
  bool Entered() const { return entered_; }

 private:
  // Declared before thread_ so that the flags are initialised before the thread starts using them.
  std::atomic<bool> held_{false}, release_{false}, entered_{false};
  std::thread thread_;
};

uint32_t NowSeconds() { return GetTickCount() / 1000; }

TEST(GroupDataManager, NamesAndEntries) {
  TestGroupManager m;
  ASSERT_TRUE(m.init(1000, 0));
  ASSERT_TRUE(m.IsOpen());
  TraceCapture cap(kTraceTrace);
  EXPECT_TRUE(m.set("ABC"));
  // "AB" is a prefix of the stored "ABC" and still gets an entry of its own, because a match also
  // needs a zero right after the last character.
  EXPECT_TRUE(m.set("AB"));
  EXPECT_TRUE(m.set("ABC"));  // refreshes entry 0, takes no new one
  // Own entry, first free, oldest. "ABC" is found at 0, entry 2 is the first free one, and it is
  // also the oldest since its time is still 0.
  EXPECT_TRUE(cap.Has("0 2 2\n"));
  EXPECT_TRUE(m.set("123456789012345"));
  EXPECT_EQ(m.Name(0), "ABC");
  EXPECT_EQ(m.Name(1), "AB");
  EXPECT_EQ(m.Name(2), "123456789012345");
  EXPECT_EQ(m.Name(3), "");
  // Sixteen characters would fill the name field and leave no room for the closing zero.
  EXPECT_FALSE(m.set("1234567890123456"));
  EXPECT_TRUE(cap.Has("[!P-GDM-S] Invalid Data,1234567890123456\n"));
  EXPECT_FALSE(m.set(nullptr));
  EXPECT_TRUE(cap.Has("[!P-GDM-S] Invalid Data,00000000\n"));
}

TEST(GroupDataManager, ActiveWithoutAndWithCurrentEntry) {
  TestGroupManager m;
  ASSERT_TRUE(m.init(1000, 0));
  TraceCapture cap(kTraceTrace);
  m.active();
  EXPECT_TRUE(cap.Has("[!P-GDM-A!] invalid,-1\n"));
  ASSERT_TRUE(m.set("G"));
  // Without this, the time stamped by set could already equal the present second and a missing
  // refresh would go unnoticed.
  m.Writer().SetU32(group_table::EntryOffset(0) + group_table::kTimeOffset, 0);
  const uint32_t before = NowSeconds();
  m.active();
  EXPECT_GE(m.Time(0), before);
  EXPECT_LE(m.Time(0), NowSeconds());

  CRobustGroupDataManager robust;
  robust.init(1000);
  robust.active();
  robust.reset();
  EXPECT_TRUE(cap.Has("[!P-RGDM-A] Invalid Data\n"));
  EXPECT_TRUE(cap.Has("[!P-RGDM-R] Invalid Data\n"));
}

// All 300 entries used by other names: the least recently active one (lowest
// index on a tie) is taken over.
TEST(GroupDataManager, FullTableTakesOverOldest) {
  TestGroupManager m;
  ASSERT_TRUE(m.init(1000, 0));
  SegmentWriter w = m.Writer();
  for (uint32_t i = 0; i < 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof(name), "FULLGROUP%03u", i);
    // The name is exactly 12 characters, 9 letters and 3 digits; the zeros already in the fresh
    // entry end it.
    w.Write(group_table::EntryOffset(i), name, 12);
    // Entries 41 and 250 share the lowest time, 3, while the rest get 100 to 399, so the take-over
    // has to choose between two equals.
    w.SetU32(group_table::EntryOffset(i) + group_table::kTimeOffset,
             i == 41 || i == 250 ? 3 : 100 + i);
  }
  TraceCapture cap(kTraceTrace);
  uint32_t before = NowSeconds();
  ASSERT_TRUE(m.set("TAKER"));
  EXPECT_TRUE(cap.Has("[!P-GDM-S!] full,41\n"));
  EXPECT_EQ(m.Name(41), "TAKER");
  EXPECT_EQ(m.Name(250), "FULLGROUP250");
  EXPECT_GE(m.Time(41), before);
  EXPECT_LE(m.Time(41), NowSeconds());
  // The taken entry is now the current one.
  w.SetU32(group_table::EntryOffset(41) + group_table::kTimeOffset, 0);
  before = NowSeconds();
  m.active();
  EXPECT_GE(m.Time(41), before);
  EXPECT_LE(m.Time(41), NowSeconds());
}

// Segment 0 holds foreign data: it is unusable, segment 1 carries the name.
TEST(RobustGroupDataManager, SegmentZeroUnusableSegmentOneUsed) {
  char mapping[128];
  CGroupDataManager::MappingName(0, mapping);
  ScopedHandle foreign(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr,
                                          PAGE_READWRITE, 0, 7212, mapping));
  ASSERT_TRUE(foreign.Valid());
  ASSERT_NE(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  {
    void* view = MapViewOfFile(foreign.Get(), FILE_MAP_WRITE, 0, 0, 7212);
    ASSERT_NE(view, nullptr);
    SegmentWriter(static_cast<uint8_t*>(view), 7212).SetU32(0, 0x41414141);
    UnmapViewOfFile(view);
  }
  TraceCapture cap(kTraceTrace);
  CRobustGroupDataManager robust;
  robust.init(1000);
  EXPECT_TRUE(cap.Has("[!P-RGDM-I] Init Failed,0\n"));
  EXPECT_FALSE(robust.usable(0));
  EXPECT_FALSE(robust.usable(1));  // not needed yet: not attached
  robust.set("GRPONE");
  EXPECT_EQ(robust.current(), 1);
  EXPECT_TRUE(robust.usable(1));
  EXPECT_FALSE(robust.usable(2));  // the name went into segment 1

  TestGroupManager one;
  ASSERT_TRUE(one.init(1000, 1));
  EXPECT_EQ(one.Name(0), "GRPONE");
  one.Writer().SetU32(group_table::EntryOffset(0) + group_table::kTimeOffset, 0);
  const uint32_t before = NowSeconds();
  robust.active();
  EXPECT_GE(one.Time(0), before);
  EXPECT_LE(one.Time(0), NowSeconds());
  EXPECT_EQ(Names(robust), std::vector<std::string>{"GRPONE"});
}

// A lock time-out at init leaves the segment usable; one at set makes the
// wrapper go on to the next segment.
TEST(RobustGroupDataManager, LockedSegmentFallsBackToNext) {
  TestGroupManager zero;
  ASSERT_TRUE(zero.init(1000, 0));
  // Declared after zero, so it is destroyed first and lets go of the lock while that manager still
  // exists.
  LockHolder holder(zero);
  ASSERT_TRUE(holder.Entered());
  TraceCapture cap(kTraceTrace);
  CRobustGroupDataManager robust;
  robust.init(100);
  EXPECT_TRUE(robust.usable(0));
  robust.set("GRPLOCKED");
  EXPECT_TRUE(cap.Has("[!P-GDM-S!] time out\n"));
  EXPECT_TRUE(cap.Has("[!P-RGDM-S] Set Failed,0\n"));
  EXPECT_EQ(robust.current(), 1);
  // The name must have gone to segment 1 only; the timed-out attempt wrote nothing here.
  EXPECT_EQ(zero.Name(0), "");
}

// A name written by another process is seen here; a name present in two
// segments is visited once per segment.
TEST(RobustGroupDataManager, EnumSeesOtherProcessAndEverySegment) {
  CRobustGroupDataManager robust;
  robust.init(1000);
  EXPECT_FALSE(robust.usable(1));  // attached when the walk needs it
  EXPECT_EQ(ChildProcess::Run(L"registry_helper.exe", {L"group-set", L"HELPERGRP"}), 10);
  TestGroupManager one;
  ASSERT_TRUE(one.init(1000, 1));
  ASSERT_TRUE(one.set("HELPERGRP"));
  EXPECT_EQ(Names(robust),
            (std::vector<std::string>{"HELPERGRP", "HELPERGRP"}));
  EXPECT_TRUE(robust.usable(1));
  // The helper's entry stayed after it ended: entries are never freed.
  robust.set("HELPERGRP");
  EXPECT_EQ(robust.current(), 0);
}

}  // namespace

}  // namespace orv
