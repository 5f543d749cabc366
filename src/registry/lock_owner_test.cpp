// The owner word's segment name and stamp are shared by every build of ours
// (older, newer, 32- and 64-bit): pinned here to values computed elsewhere.
#include "registry/lock_owner.h"

#include <gtest/gtest.h>

#include <string>

namespace orv {

namespace {

const char kPrefix[] = "MAROORV-PNETLIB-1.4.6-F87B7C397FE44389B4D9E852891E5E0F-LOCKOWNER-";

TEST(LockOwner, SegmentNameIsThePrefixAndTheEventNamesHash) {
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
  }
}

TEST(LockOwner, SegmentNameHasOneLengthForEveryEventName) {
  // The longest name an event may have, with quotes as the client-server
  // lock has them, and names differing in one character.
  const std::string longest(259, '"');
  std::string other = longest;
  other[130] = 'x';
  for (const std::string& name : {longest, other, std::string("G@L")})
    EXPECT_EQ(lock_owner::SegmentName(name).size(), lock_owner::kSegmentNameLength) << name;
  EXPECT_NE(lock_owner::SegmentName(longest), lock_owner::SegmentName(other));
}

TEST(LockOwner, StampHoldsProcessIdLowAndCreationTimeHigh) {
  const uint64_t stamp = lock_owner::Stamp(0x1234, 0xDEADBEEF);
  EXPECT_EQ(stamp, 0xDEADBEEF00001234ull);
  EXPECT_EQ(lock_owner::ProcessId(stamp), 0x1234u);
  EXPECT_EQ(lock_owner::CreationTimeLow(stamp), 0xDEADBEEFu);
  EXPECT_NE(lock_owner::Stamp(4, 0), 0u);
}

}  // namespace

}  // namespace orv
