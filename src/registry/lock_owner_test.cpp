// The owner segment's and the release semaphore's names, the segment's
// layout, the stamp and the release record are shared by every build of ours
// (32- and 64-bit): pinned here to values computed elsewhere.
#include "registry/lock_owner.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace orv {

namespace {

const char kPrefix[] = "MAROORV-PNETLIB-1.4.6-F87B7C397FE44389B4D9E852891E5E0F-LOCKOWNER-";
const char kSemaphorePrefix[] = "MAROORV-PNETLIB-1.4.6-F87B7C397FE44389B4D9E852891E5E0F-LOCKREL-";

TEST(LockOwner, SegmentAndSemaphoreNamesAreThePrefixAndTheEventNamesHash) {
  struct Case { std::string event_name; const char* hash; };
  const Case cases[] = {
      {"", "CBF29CE484222325"},  // the FNV-1a offset basis
      {"a", "AF63DC4C8601EC8C"},
      {"GROUPQUICK200@MAROORV-PNETLIB-1.4.6-F87B7C397FE44389B4D9E852891E5E0F-NODEDATA2.1-"
       "NODELOCK",
       "560973B4D8CC10C2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lock_owner::SegmentName(c.event_name), std::string(kPrefix) + c.hash)
        << c.event_name;
    EXPECT_EQ(lock_owner::SemaphoreName(c.event_name), std::string(kSemaphorePrefix) + c.hash)
        << c.event_name;
  }
}

TEST(LockOwner, SegmentNameHasOneLengthForEveryEventName) {
  // The longest name an event may have, with quotes as the client-server
  // lock has them, and names differing in one character.
  const std::string longest(259, '"');
  std::string other = longest;
  other[130] = 'x';
  for (const std::string& name : {longest, other, std::string("G@L")}) {
    EXPECT_EQ(lock_owner::SegmentName(name).size(), lock_owner::kSegmentNameLength) << name;
    EXPECT_EQ(lock_owner::SemaphoreName(name).size(), lock_owner::kSemaphoreNameLength) << name;
  }
  EXPECT_NE(lock_owner::SegmentName(longest), lock_owner::SegmentName(other));
}

TEST(LockOwner, StampAndRecordHoldTheProcessIdInTheLowHalf) {
  const uint64_t stamp = lock_owner::Stamp(0x1234, 0xDEADBEEF);
  EXPECT_EQ(stamp, 0xDEADBEEF00001234ull);
  EXPECT_EQ(lock_owner::ProcessId(stamp), 0x1234u);
  EXPECT_EQ(lock_owner::CreationTimeLow(stamp), 0xDEADBEEFu);
  const uint64_t record = lock_owner::Record(0x1234, 7);
  EXPECT_EQ(record, 0x0000000700001234ull);
  EXPECT_EQ(lock_owner::RecordProcessId(record), 0x1234u);
  EXPECT_EQ(lock_owner::RecordExpected(record), 7u);
  // Never 0, which means "none": no process has id 0.
  EXPECT_NE(lock_owner::Stamp(4, 0), 0u);
  EXPECT_NE(lock_owner::Record(4, 0), 0u);
}

TEST(LockOwner, SegmentHoldsWAt0RAt8MAt16) {
  EXPECT_EQ(offsetof(lock_owner::OwnerSegment, owner), 0u);
  EXPECT_EQ(offsetof(lock_owner::OwnerSegment, release), 8u);
  EXPECT_EQ(offsetof(lock_owner::OwnerSegment, mirror), 16u);
  EXPECT_EQ(lock_owner::kSegmentSize, 24u);
}

TEST(LockOwner, SemaphoreCountTellsWhetherARecordedReleaseReachedTheSystem) {
  constexpr uint32_t kMax = lock_owner::kReleaseCountMax;
  struct Case { uint32_t count, expected; lock_owner::ReleaseFate fate; };
  const Case cases[] = {
      {kMax, 0, lock_owner::kNotReached},         // the first release, not handled
      {kMax - 1, 0, lock_owner::kReached},        // handled
      {kMax - 2, 0, lock_owner::kUnknown},        // and another after it
      {kMax - 7, 7, lock_owner::kNotReached},
      {kMax - 8, 7, lock_owner::kReached},
      {kMax - 6, 7, lock_owner::kUnknown},        // a count it cannot have seen
      {1, kMax - 1, lock_owner::kNotReached},     // the last count before replenishing
      {0, kMax - 1, lock_owner::kReached},
      {0, kMax, lock_owner::kUnknown},            // records nobody writes
      {kMax, 0xFFFFFFFF, lock_owner::kUnknown},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lock_owner::JudgeRelease(c.count, c.expected), c.fate)
        << c.count << " " << c.expected;
  }
  EXPECT_EQ(lock_owner::MirrorFor(kMax), 0u);
  EXPECT_EQ(lock_owner::MirrorFor(kMax - 5), 5u);
}

}  // namespace

}  // namespace orv
