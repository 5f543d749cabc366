/*
 * Runs the manager against real named segments: argument checks, the room rule, broken content,
 * another process, moves between groups and lock time-outs. The fixture attaches `m` to one group,
 * and TestManager opens the raw view so that tests can read offsets or spoil the segment behind
 * the manager's back. TraceCapture collects the log lines, which show the step that refused a
 * call.
 */
#include "registry/user_data_manager.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "base/address_bits.h"
#include "registry/shared_lock.h"
#include "registry/user_data_layout.h"
#include "support/child_process.h"
#include "support/trace_capture.h"

namespace orv {

namespace {

const char kGroup[] = "GRPTESTUD";
const wchar_t kHelper[] = L"registry_helper.exe";

// Gives access to the raw view for spoiling the segment.
class TestManager : public CUserDataManager {
 public:
  uint8_t* View() { return static_cast<uint8_t*>(GetData()); }
  std::string Get(const char* key) {
    uint32_t size = 0;
    if (!Find(key, nullptr, &size)) return "<none>";
    std::string value(size, '\0');
    if (!Find(key, &value[0], &size)) return "<lost>";
    return value;
  }
  bool Put(const char* key, const std::string& value) {
    return Insert(key, value.data(), static_cast<uint32_t>(value.size()));
  }
  size_t Used() {
    size_t used = user_data::kHeaderSize;
    user_data::ForEachItem(SegmentReader(View(), user_data::kSegmentSize),
                           [&](const user_data::Item& item) {
                             used = item.offset + item.Size();
                             return true;
                           });
    return used;
  }
};

class UserDataManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m.Init(kGroup, 1000)); }
  TestManager m;
};

TEST_F(UserDataManagerTest, ReplaceFindAndRemove) {
  ASSERT_TRUE(m.Put("a", "1"));
  ASSERT_TRUE(m.Put("b", "2"));
  ASSERT_TRUE(m.Put("a", "three"));
  EXPECT_EQ(m.Get("a"), "three");
  // The replaced key moved behind "b".
  EXPECT_EQ(m.View()[28], 'b');
  // "b" fills offsets 20 to 29, so "a" begins at 30 and its key byte lies at 38.
  EXPECT_EQ(m.View()[38], 'a');

  char buffer[5] = {'x', 'x', 'x', 'x', 'x'};
  uint32_t size = 4;  // one byte short
  EXPECT_TRUE(m.Find("a", buffer, &size));
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::string(buffer, 5), "xxxxx");
  EXPECT_FALSE(m.Find("ab", nullptr, &size));

  const std::vector<uint8_t> before(m.View(), m.View() + 32768);
  EXPECT_TRUE(m.Remove("absent"));
  EXPECT_EQ(std::vector<uint8_t>(m.View(), m.View() + 32768), before);
  EXPECT_TRUE(m.Remove("a"));
  EXPECT_EQ(m.Get("a"), "<none>");
  EXPECT_EQ(m.Get("b"), "2");
}

TEST_F(UserDataManagerTest, InvalidArgumentsAreRefused) {
  TraceCapture cap(kTraceTrace);
  const char value[] = "v";
  // The expected line ends with value length 1 and key length 0, which points to the empty key as
  // the cause.
  EXPECT_FALSE(m.Insert("", value, 1));
  EXPECT_TRUE(cap.Has("[!P-UDM-ID!] Invalid Data," +
                      std::string([&] {
                        char hex[9];
                        snprintf(hex, sizeof(hex), "%08x",
                                 AddressBits(value));
                        return std::string(hex);
                      }()) +
                      ",1,0\n"));
  // Value length 3 and key length 1 are acceptable; the null address, printed as eight zeros, is
  // the cause.
  EXPECT_FALSE(m.Insert("k", nullptr, 3));
  EXPECT_TRUE(cap.Has("[!P-UDM-ID!] Invalid Data,00000000,3,1\n"));
  EXPECT_FALSE(m.Insert("key", value, 0));
  EXPECT_EQ(m.Get("key"), "<none>");
  CUserDataManager unnamed;
  EXPECT_FALSE(unnamed.Init(nullptr, 1000));
  EXPECT_TRUE(cap.Has("[!P-UDM-I!] Invalid Data,00000000\n"));
}

// An insert fits exactly when used + 8 + (8 + key + value) + 9 <= 32768.
TEST_F(UserDataManagerTest, RoomRuleIsExact) {
  for (size_t slack : {0, 1}) {
    SCOPED_TRACE(slack);
    // Both rounds use the same segment, so the items of the round before must go first; removing
    // an absent key also returns true.
    ASSERT_TRUE(m.Remove("f"));
    ASSERT_TRUE(m.Remove("k"));
    // 32732 for slack 0: 32732 + 8 + 19 + 9 is exactly 32768. One more byte tips it over.
    const size_t used_target = 32768 - 8 - (8 + 1 + 10) - 9 + slack;
    ASSERT_TRUE(m.Put("f", std::string(used_target - 20 - 8 - 1, 'f')));
    ASSERT_EQ(m.Used(), used_target);
    TraceCapture cap(kTraceTrace);
    EXPECT_EQ(m.Put("k", std::string(10, 'v')), slack == 0);
    EXPECT_EQ(cap.Has("[!P-UDM-ID!] check failed\n"), slack == 1);
  }
  // A replacement needs room for the old and the new value at once.
  ASSERT_TRUE(m.Remove("f"));
  ASSERT_TRUE(m.Put("k", std::string(20000, 'o')));
  EXPECT_FALSE(m.Put("k", std::string(13000, 'n')));
  EXPECT_EQ(m.Get("k").size(), 20000u);
}

TEST_F(UserDataManagerTest, BrokenSegmentFailsEveryOperation) {
  ASSERT_TRUE(m.Put("a", "1"));
  SegmentWriter w(m.View(), 32768);
  w.SetU32(20, 40000);  // item runs past the end
  const std::vector<uint8_t> before(m.View(), m.View() + 32768);
  TraceCapture cap(kTraceTrace);
  uint32_t size = 0;
  EXPECT_FALSE(m.Put("b", "2"));
  EXPECT_FALSE(m.Remove("a"));
  EXPECT_FALSE(m.Find("a", nullptr, &size));
  EXPECT_TRUE(cap.Has("[!P-UDM-ID!] check failed\n"));
  EXPECT_TRUE(cap.Has("[!P-UDM-RD!] check failed\n"));
  EXPECT_TRUE(cap.Has("[!P-UDM-FD!] check failed\n"));
  EXPECT_EQ(std::vector<uint8_t>(m.View(), m.View() + 32768), before);
  // Remove would refuse the broken segment, so it is written afresh to leave a valid one.
  user_data::InitSegment(w);
}

// Another process stores a value; this one reads it from the shared segment.
TEST_F(UserDataManagerTest, ValueStoredByAnotherProcessIsFound) {
  // `m` is attached before the helper runs, so the new value can reach it only through the shared
  // segment.
  ASSERT_TRUE(m.Put("shared", "old"));
  EXPECT_EQ(ChildProcess::Run(kHelper, {L"userdata-put", L"GRPTESTUD", L"shared", L"from-helper"}),
            0);
  EXPECT_EQ(m.Get("shared"), "from-helper");
}

// Moving to another group merges the old group's items into the new one;
// they replace items with the same key there.
TEST_F(UserDataManagerTest, MovingToAnotherGroupMerges) {
  TestManager other;
  ASSERT_TRUE(other.Init("GRPTESTUD2", 1000));
  ASSERT_TRUE(other.Put("same", "theirs"));
  ASSERT_TRUE(other.Put("only-theirs", "t"));
  ASSERT_TRUE(m.Put("same", "ours"));
  ASSERT_TRUE(m.Put("only-ours", "o"));
  // The second Init on `m` is the move: the items of its first group go through _Merge into the
  // segment that `other` is attached to.
  ASSERT_TRUE(m.Init("GRPTESTUD2", 1000));
  EXPECT_EQ(other.Get("same"), "ours");
  EXPECT_EQ(other.Get("only-ours"), "o");
  EXPECT_EQ(other.Get("only-theirs"), "t");
}

// A merge that cannot be done makes the move fail: a broken old segment, or
// an old item that does not fit into the new group's segment.
TEST_F(UserDataManagerTest, MoveFailsWhenMergeCannotBeDone) {
  TestManager other;
  ASSERT_TRUE(other.Init("GRPTESTUD3", 1000));
  ASSERT_TRUE(other.Put("big", std::string(20000, 'b')));
  ASSERT_TRUE(m.Put("first", "1"));
  // "first" is walked ahead of "k" and fits. The target is then used up to 20031 + 14 = 20045, and
  // 20045 + 8 + 13009 + 9 = 33071 is over 32768.
  ASSERT_TRUE(m.Put("k", std::string(13000, 'k')));
  TraceCapture cap(kTraceTrace);
  EXPECT_FALSE(m.Init("GRPTESTUD3", 1000));
  EXPECT_TRUE(cap.Has("[!P-UDM-ID!] check failed\n"));
  EXPECT_TRUE(cap.Has("[!P-UDM-MD] merge faield,k\n"));
  EXPECT_EQ(other.Get("first"), "1");  // merged before the failure, kept

  TestManager broken;
  ASSERT_TRUE(broken.Init("GRPTESTUD4", 1000));
  ASSERT_TRUE(broken.Put("a", "1"));
  SegmentWriter(broken.View(), 32768).SetU32(24, 2);  // key length = total
  cap.Clear();
  // The old segment fails its own check before any item is copied, hence a different log line from
  // the one above.
  EXPECT_FALSE(broken.Init("GRPTESTUD3", 1000));
  EXPECT_TRUE(cap.Has("[!P-UDM-MD] check failed\n"));
}

TEST_F(UserDataManagerTest, LockHeldBeyondTimeOutFails) {
  TestManager fast;
  ASSERT_TRUE(fast.Init(kGroup, 100));
  std::atomic<bool> held{false}, done{false};
  std::thread holder([&] {
    // Holds the lock on another thread until `done` is set. `fast` has its own 100 ms time-out, so
    // its calls give up while `m` still holds the lock.
    SharedLock lock(m);
    held = lock.IsTimeout() ? false : true;
    while (!done) Sleep(10);
  });
  while (!held) Sleep(5);
  TraceCapture cap(kTraceTrace);
  uint32_t size = 0;
  EXPECT_FALSE(fast.Put("k", "v"));
  EXPECT_FALSE(fast.Remove("k"));
  EXPECT_FALSE(fast.Find("k", nullptr, &size));
  // Must be set before the join, or the holder would never leave its loop.
  done = true;
  holder.join();
  EXPECT_TRUE(cap.Has("[!P-UDM-ID!] time out\n"));
  EXPECT_TRUE(cap.Has("[!P-UDM-RD!] time out\n"));
  EXPECT_TRUE(cap.Has("[!P-UDM-FD!] time out\n"));
  // The holder's scope has ended by now, so the same call that timed out succeeds.
  EXPECT_TRUE(fast.Put("k", "v"));
}

}  // namespace

}  // namespace orv
