// The names of a registry lock's own objects, the owner segment's layout,
// the stamp and what the turn semaphore's count says are shared by every
// build of ours (32- and 64-bit): pinned here to values computed elsewhere.
#include "registry/lock_owner.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace orv {

namespace {

const std::string kPrefix = "MAROORV-PNETLIB-1.4.6-F87B7C397FE44389B4D9E852891E5E0F-";

TEST(LockOwner, NamesAreThePrefixTheKindAndTheEventNamesHash) {
  struct Case { std::string event_name; const char* hash; };
  const Case cases[] = {
      {"", "CBF29CE484222325"},  // the FNV-1a offset basis
      {"a", "AF63DC4C8601EC8C"},
      {"GROUPQUICK200@MAROORV-PNETLIB-1.4.6-F87B7C397FE44389B4D9E852891E5E0F-NODEDATA2.1-"
       "NODELOCK",
       "560973B4D8CC10C2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lock_owner::SegmentName(c.event_name), kPrefix + "LOCKSTAMP-" + c.hash);
    EXPECT_EQ(lock_owner::MutexName(c.event_name), kPrefix + "LOCKMUTEX-" + c.hash);
    EXPECT_EQ(lock_owner::SemaphoreName(c.event_name), kPrefix + "LOCKTURNS-" + c.hash);
  }
}

TEST(LockOwner, NamesHaveOneLengthForEveryEventName) {
  // The longest name an event may have, with quotes as the client-server
  // lock has them, and names differing in one character.
  const std::string longest(259, '"');
  std::string other = longest;
  other[130] = 'x';
  for (const std::string& name : {longest, other, std::string("G@L")}) {
    EXPECT_EQ(lock_owner::SegmentName(name).size(), lock_owner::kNameLength) << name;
    EXPECT_EQ(lock_owner::MutexName(name).size(), lock_owner::kNameLength) << name;
    EXPECT_EQ(lock_owner::SemaphoreName(name).size(), lock_owner::kNameLength) << name;
  }
  EXPECT_NE(lock_owner::MutexName(longest), lock_owner::MutexName(other));
}

TEST(LockOwner, StampHoldsTheProcessIdInTheLowHalf) {
  const uint64_t stamp = lock_owner::Stamp(0x1234, 0xDEADBEEF);
  EXPECT_EQ(stamp, 0xDEADBEEF00001234ull);
  EXPECT_EQ(lock_owner::ProcessId(stamp), 0x1234u);
  EXPECT_EQ(lock_owner::CreationTimeLow(stamp), 0xDEADBEEFu);
  EXPECT_NE(lock_owner::Stamp(4, 0), 0u);  // never 0, which means "none"
  EXPECT_EQ(offsetof(lock_owner::OwnerSegment, owner), 0u);
  EXPECT_EQ(lock_owner::kSegmentSize, 8u);
}

// Entries and releases each take one count: an odd number taken means the
// last holder's release has not been handled. What is put back is even.
TEST(LockOwner, CountTellsWhetherTheLastHolderIsInsideAndReplenishingKeepsIt) {
  constexpr uint32_t kMax = lock_owner::kCountMax;
  struct Case { uint32_t count; bool inside; uint32_t put_back; };
  const Case cases[] = {
      {kMax, false, 0},              // fresh
      {kMax - 1, true, 0},           // the first entry
      {kMax - 2, false, 2},          // and its release
      {kMax - 7, true, 6},
      {1, false, kMax - 1},
      {0, true, kMax - 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lock_owner::HolderInside(c.count), c.inside) << c.count;
    EXPECT_EQ(lock_owner::Replenishment(c.count), c.put_back) << c.count;
    EXPECT_EQ(lock_owner::HolderInside(c.count + c.put_back), c.inside) << c.count;
    EXPECT_LE(c.count + c.put_back, kMax) << c.count;
  }
  EXPECT_EQ(lock_owner::kReplenishBelow, 0x40000000u);
}

}  // namespace

}  // namespace orv
