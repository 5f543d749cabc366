/*
 * Exercises the segment layout on plain heap memory, with no lock or shared mapping. Image holds a
 * freshly initialised segment; its Put and Get go through Insert and Find, while Keys and Used
 * walk the raw items so that order and offsets can be checked too. The tests of refused writes
 * also check that the old content survived.
 */
#include "registry/user_data_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orv {

namespace {

using user_data::Key;
using user_data::Status;

Key K(const std::string& s) {
  return Key{reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A fresh segment image with helpers to reach its content.
struct Image {
  std::vector<uint8_t> bytes = std::vector<uint8_t>(user_data::kSegmentSize);
  Image() { user_data::InitSegment(Writer()); }
  SegmentWriter Writer() { return SegmentWriter(bytes.data(), bytes.size()); }
  SegmentReader Reader() const {
    return SegmentReader(bytes.data(), bytes.size());
  }
  Status Put(const std::string& key, const std::string& value) {
    return user_data::Insert(Writer(), K(key),
                             reinterpret_cast<const uint8_t*>(value.data()),
                             value.size());
  }
  std::string Get(const std::string& key) const {
    uint32_t size = 0;
    if (user_data::Find(Reader(), K(key), nullptr, &size) != Status::kOk)
      return "<none>";
    std::string value(size, '\0');
    user_data::Find(Reader(), K(key), reinterpret_cast<uint8_t*>(&value[0]),
                    &size);
    return value;
  }
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    user_data::ForEachItem(Reader(), [&](const user_data::Item& item) {
      keys.emplace_back(
          reinterpret_cast<const char*>(bytes.data() + item.KeyOffset()),
          item.key_length);
      return true;
    });
    return keys;
  }
  // Offset of the terminator: 20 plus all item sizes.
  size_t Used() const {
    // Stays 20 when there are no items, which is where the first one goes.
    size_t used = user_data::kHeaderSize;
    user_data::ForEachItem(Reader(), [&](const user_data::Item& item) {
      used = item.offset + item.Size();
      return true;
    });
    return used;
  }
  void U32(size_t at, uint32_t v) { Writer().SetU32(at, v); }
};

TEST(UserDataLayout, InitWritesHeaderOnly) {
  Image img;
  EXPECT_EQ(img.Reader().U32Or0(0), 0x50505544u);
  // The words are little-endian, so the low byte 0x44, 'D', comes first in memory.
  EXPECT_EQ(img.bytes[0], 'D');
  EXPECT_EQ(img.bytes[3], 'P');
  EXPECT_EQ(img.Reader().U32Or0(4), 0x20001u);
  EXPECT_EQ(img.Reader().U32Or0(16), 32768u);
  EXPECT_EQ(img.Used(), 20u);
  EXPECT_TRUE(user_data::CheckDataCorrect(img.Reader(), 0));
}

TEST(UserDataLayout, ReplacementMovesKeyToEndWithNewValue) {
  Image img;
  ASSERT_EQ(img.Put("a", "1"), Status::kOk);
  ASSERT_EQ(img.Put("b", "2"), Status::kOk);
  // Drops the first "a" and appends the new one, so "b" slides down from offset 30 to 20.
  ASSERT_EQ(img.Put("a", "three"), Status::kOk);
  EXPECT_EQ(img.Keys(), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(img.Get("a"), "three");
  EXPECT_EQ(img.Get("b"), "2");
  // Item layout: total, key length, key, value.
  EXPECT_EQ(img.Reader().U32Or0(20), 2u);
  EXPECT_EQ(img.Reader().U32Or0(24), 1u);
  EXPECT_EQ(img.bytes[28], 'b');
  EXPECT_EQ(img.bytes[29], '2');
  // "b" takes 8 + 2 = 10 bytes, so "a" starts at 30, with total 1 + 5 = 6.
  EXPECT_EQ(img.Reader().U32Or0(30), 6u);
  EXPECT_EQ(img.Used(), 30u + 8 + 6);
  EXPECT_EQ(img.Reader().U32Or0(img.Used()), 0u);
}

// Each key here is a prefix of the next longer one, so a compare that ignored the length would mix
// them up.
TEST(UserDataLayout, KeysCompareByLengthAndBytes) {
  Image img;
  ASSERT_EQ(img.Put("ab", "x"), Status::kOk);
  ASSERT_EQ(img.Put("abc", "y"), Status::kOk);
  EXPECT_EQ(img.Get("ab"), "x");
  EXPECT_EQ(img.Get("abc"), "y");
  EXPECT_EQ(img.Get("a"), "<none>");
  ASSERT_EQ(user_data::Remove(img.Writer(), K("ab")), Status::kOk);
  EXPECT_EQ(img.Keys(), (std::vector<std::string>{"abc"}));
}

TEST(UserDataLayout, FindWithBufferOneByteShortCopiesNothing) {
  Image img;
  ASSERT_EQ(img.Put("key", "12345"), Status::kOk);
  uint8_t buffer[5] = {9, 9, 9, 9, 9};
  uint32_t size = 4;
  EXPECT_EQ(user_data::Find(img.Reader(), K("key"), buffer, &size),
            Status::kOk);
  EXPECT_EQ(size, 5u);
  for (uint8_t b : buffer) EXPECT_EQ(b, 9);
  size = 5;
  EXPECT_EQ(user_data::Find(img.Reader(), K("key"), buffer, &size),
            Status::kOk);
  EXPECT_EQ(std::string(buffer, buffer + 5), "12345");
  EXPECT_EQ(user_data::Find(img.Reader(), K("nope"), buffer, &size),
            Status::kNotFound);
}

TEST(UserDataLayout, EmptyValueRefused) {
  Image img;
  const std::vector<uint8_t> before = img.bytes;
  // Insert tests the value before it reads the segment, so nothing has been written when it
  // refuses.
  EXPECT_EQ(img.Put("k", ""), Status::kInvalid);
  EXPECT_EQ(img.Put("", ""), Status::kInvalid);
  EXPECT_EQ(img.bytes, before);
}

TEST(UserDataLayout, RemoveOfAbsentKeyKeepsContent) {
  Image img;
  ASSERT_EQ(img.Put("a", "1"), Status::kOk);
  ASSERT_EQ(img.Put("b", "2"), Status::kOk);
  const std::vector<uint8_t> before = img.bytes;
  // Remove still rewrites the whole segment; equality shows that the kept items are copied in
  // order and the rest is zero again.
  EXPECT_EQ(user_data::Remove(img.Writer(), K("c")), Status::kOk);
  EXPECT_EQ(img.bytes, before);
}

// An insert fits exactly when used + 8 + (8 + key + value) + 9 <= 32768.
TEST(UserDataLayout, RoomRuleIsExact) {
  const size_t kValue = 10;  // item "k" needs 8 + 1 + 10 = 19 bytes
  for (size_t slack : {0, 1}) {
    SCOPED_TRACE(slack);
    Image img;
    // A filler item that leaves the terminator at 32768 - 8 - 19 - 9 + slack.
    const size_t used_target = 32768 - 8 - 19 - 9 + slack;
    // With slack 0 the terminator is at 32732. Behind its 8 bytes 28 are left: 19 for "k" and
    // exactly 9 for the tail. Slack 1 leaves 27, one too few. The filler's value is the target
    // less the 20-byte header, its own 8-byte item header and its key byte.
    ASSERT_EQ(img.Put("f", std::string(used_target - 20 - 8 - 1, 'f')),
              Status::kOk);
    ASSERT_EQ(img.Used(), used_target);
    const Status status = img.Put("k", std::string(kValue, 'v'));
    EXPECT_EQ(status, slack == 0 ? Status::kOk : Status::kCheckFailed);
    EXPECT_EQ(img.Get("k"), slack == 0 ? std::string(kValue, 'v') : "<none>");
    EXPECT_EQ(img.Get("f").size(), used_target - 29);
    // Holds after the exact fit too: the terminator is then at 32751, and 32768 - 32759 = 9.
    EXPECT_TRUE(user_data::CheckDataCorrect(img.Reader(), 0));
  }
}

// Replacing needs room for the old and the new item at once; a refused
// replacement keeps the old value.
TEST(UserDataLayout, ReplacementNeedsRoomForOldAndNew) {
  Image img;
  const std::string big(20000, 'o');
  ASSERT_EQ(img.Put("k", big), Status::kOk);
  // 20 + 20009 + 8 + 13009 + 9 > 32768, though the new item alone fits.
  EXPECT_EQ(img.Put("k", std::string(13000, 'n')), Status::kCheckFailed);
  EXPECT_TRUE(img.Get("k") == big);
  // Fits beside the old item: 20029 + 8 + 109 + 9 is well below 32768.
  EXPECT_EQ(img.Put("k", std::string(100, 'n')), Status::kOk);
  EXPECT_TRUE(img.Get("k") == std::string(100, 'n'));
}

// Broken structures fail every operation and leave the bytes alone.
TEST(UserDataLayout, BrokenStructureFailsEveryOperation) {
  // Each `spoil` overwrites words of the only item, "a" at offset 20, or of the header. The item
  // body starts at 28, so 32768 - 28 = 32740 is the largest total that stays inside. That total
  // ends at 32768 and leaves no room for a terminator; 32732 ends at 32760 and leaves 8 bytes
  // where 9 are needed.
  struct Case {
    const char* name;
    void (*spoil)(Image&);
  } cases[] = {
      {"key length equals total", [](Image& i) { i.U32(20, 3); i.U32(24, 3); }},
      {"item past end", [](Image& i) { i.U32(20, 40000); i.U32(24, 1); }},
      {"item ends one byte past end",
       [](Image& i) { i.U32(20, 32768 - 28 + 1); i.U32(24, 1); }},
      {"no terminator",
       [](Image& i) { i.U32(20, 32768 - 28); i.U32(24, 1); }},
      {"short tail", [](Image& i) { i.U32(20, 32768 - 28 - 8); i.U32(24, 1); }},
      {"foreign magic", [](Image& i) { i.U32(0, 0x12345678); }},
      {"wrong version", [](Image& i) { i.U32(4, 0x20002); }},
      {"wrong size word", [](Image& i) { i.U32(16, 4096); }},
      {"huge key length", [](Image& i) { i.U32(20, 5); i.U32(24, 0xFFFFFFFF); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image img;
    ASSERT_EQ(img.Put("a", "1"), Status::kOk);
    c.spoil(img);
    // Taken after the spoiling, so the comparison at the end shows only what the operations did.
    const std::vector<uint8_t> before = img.bytes;
    EXPECT_FALSE(user_data::CheckDataCorrect(img.Reader(), 0));
    EXPECT_EQ(img.Put("b", "2"), Status::kCheckFailed);
    EXPECT_EQ(user_data::Remove(img.Writer(), K("a")), Status::kCheckFailed);
    uint32_t size = 0;
    EXPECT_EQ(user_data::Find(img.Reader(), K("a"), nullptr, &size),
              Status::kCheckFailed);
    EXPECT_EQ(img.bytes, before);
  }
}

// The walk itself never leaves a span, also a short one.
TEST(UserDataLayout, WalkStaysInsideShortSpan) {
  // Shorter than a segment on purpose: the walk must take its end from the span, not from
  // kSegmentSize.
  std::vector<uint8_t> bytes(40, 0);
  SegmentWriter w(bytes.data(), bytes.size());
  w.SetU32(20, 30);  // claims 30 bytes where 12 remain
  w.SetU32(24, 1);
  int seen = 0;
  user_data::ForEachItem(SegmentReader(bytes.data(), bytes.size()),
                         [&](const user_data::Item&) { return ++seen, true; });
  EXPECT_EQ(seen, 0);
  // Fails already on the header, whose words are zero; the span is also shorter than a segment.
  EXPECT_FALSE(user_data::CheckDataCorrect(
      SegmentReader(bytes.data(), bytes.size()), 0));
}

}  // namespace

}  // namespace orv
