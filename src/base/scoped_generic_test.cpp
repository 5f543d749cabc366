#include "base/scoped_generic.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace orv {

namespace {

// A resource whose releases are recorded; -1 and 0 are both "none", as null
// and INVALID_HANDLE_VALUE are for kernel handles.
std::vector<int> g_freed;
struct CountedTraits {
  static int InvalidValue() { return 0; }
  static bool IsValid(int value) { return value != 0 && value != -1; }
  static void Free(int value) { g_freed.push_back(value); }
};
using ScopedCounted = ScopedGeneric<int, CountedTraits>;

TEST(ScopedGeneric, ReleasesOnceWhateverPathTheValueTakes) {
  g_freed.clear();
  {
    ScopedCounted none;
    ScopedCounted invalid(-1);
    EXPECT_FALSE(none);
    EXPECT_FALSE(invalid.Valid());
    ScopedCounted owner(7);
    EXPECT_TRUE(owner);
    owner.Reset(8);                     // 7 released
    owner.Reset(8);                     // the same value: kept
    ScopedCounted moved(std::move(owner));
    EXPECT_EQ(owner.Get(), 0);
    EXPECT_EQ(moved.Get(), 8);
    ScopedCounted target(9);
    target = std::move(moved);          // 9 released
    EXPECT_EQ(target.Release(), 8);     // given up, not released
    EXPECT_FALSE(target);
    ScopedCounted last(10);
  }                                     // 10 released; none and -1 are not
  EXPECT_EQ(g_freed, (std::vector<int>{7, 9, 10}));
}

}  // namespace

}  // namespace orv
