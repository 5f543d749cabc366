/*
 * Drives the group directory functions on an image in ordinary memory, so no shared mapping or
 * second process is involved. Each test builds a Table, whose constructor formats the image, then
 * changes it through Set, Active or raw writes and checks the returned index, the stored bytes and
 * the traced lines. Raw writes produce states that Set would not, such as duplicate names or a
 * name without a terminator. Time is passed in as a plain number, so staleness and age are exact
 * and need no waiting.
 */
#include "registry/group_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/trace_capture.h"

namespace orv {

namespace {

struct Table {
  // Sized and zeroed before the constructor body runs, so InitSegment already has the whole
  // segment to write to.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(group_table::kSegmentSize);
  Table() { group_table::InitSegment(Writer()); }
  SegmentWriter Writer() { return SegmentWriter(bytes.data(), bytes.size()); }
  SegmentReader Reader() const {
    return SegmentReader(bytes.data(), bytes.size());
  }
  std::string Name(uint32_t i) const {
    // One byte more than the field: a name that fills all 16 bytes still gets a terminator here.
    char name[group_table::kNameSize + 1];
    group_table::ReadName(Reader(), i, name);
    return name;
  }
  uint32_t Time(uint32_t i) const {
    return Reader().U32Or0(group_table::EntryOffset(i) + 20);
  }
  int Set(const char* name, uint32_t now) {
    // Starts at -2, so a Set that succeeds without storing an index is not mistaken for a refusal,
    // which gives -1.
    int current = -2;
    return group_table::Set(Writer(), name, now, &current) ? current : -1;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // With a current time of 0 no entry counts as stale, so listing the names adds no trace line.
    group_table::EnumData(
        Reader(), 0,
        [](const char* n, void* u) {
          static_cast<std::vector<std::string>*>(u)->push_back(n);
          return true;
        },
        &names);
    return names;
  }
};

TEST(GroupTable, InitAndCheck) {
  Table t;
  EXPECT_EQ(t.Reader().U32Or0(0), 0x50504744u);
  EXPECT_EQ(t.Reader().U32Or0(4), 0x20001u);
  EXPECT_EQ(t.Reader().U32Or0(8), 300u);
  EXPECT_TRUE(group_table::CheckSegment(t.Reader()));
  // A fresh table for each header word: only that word is wrong, so each of the three must be
  // checked by itself.
  for (size_t at : {0u, 4u, 8u}) {
    Table bad;
    bad.Writer().SetU32(at, 1);
    EXPECT_FALSE(group_table::CheckSegment(bad.Reader())) << at;
  }
  // One byte short of the 7212 the segment needs, with a correct header.
  EXPECT_FALSE(group_table::CheckSegment(SegmentReader(t.bytes.data(), 7211)));
}

TEST(GroupTable, SetTakesFreeEntryThenRefreshesOwn) {
  Table t;
  EXPECT_EQ(t.Set("ABC", 10), 0);
  EXPECT_EQ(t.Set("AB", 11), 1);  // "AB" does not match "ABC"
  EXPECT_EQ(t.Set("ABC", 50), 0);
  EXPECT_EQ(t.Time(0), 50u);
  EXPECT_EQ(t.Time(1), 11u);
  EXPECT_EQ(t.Names(), (std::vector<std::string>{"ABC", "AB"}));
}

TEST(GroupTable, NameLengthLimit) {
  Table t;
  // Fifteen characters are the longest name accepted, as the sixteenth byte holds the terminator;
  // sixteen are refused.
  EXPECT_EQ(t.Set("123456789012345", 1), 0);
  EXPECT_EQ(t.Name(0), "123456789012345");
  EXPECT_EQ(t.bytes[group_table::EntryOffset(0) + 15], 0);
  EXPECT_EQ(t.Set("1234567890123456", 1), -1);
}

// Full table: the least recently active entry (lowest index on a tie) is
// taken over and then holds only the new name.
TEST(GroupTable, FullTableTakesOverOldest) {
  Table t;
  for (uint32_t i = 0; i < 300; ++i) {
    char name[16];
    // Written straight into the entries because Set would refresh a known name instead of storing
    // it again. With i % 100 each name occurs three times, for example LONGGROUPNAME7 at 7, 107
    // and 207.
    std::snprintf(name, sizeof(name), "LONGGROUPNAME%u", i % 100);
    SegmentWriter w = t.Writer();
    w.Write(group_table::EntryOffset(i), name, std::strlen(name));
    w.SetU32(group_table::EntryOffset(i) + 16, 0xABCD);
    w.SetU32(group_table::EntryOffset(i) + 20, 1000 + i);
  }
  // Two entries share the lowest time, 5, against 1000 and more elsewhere; 137 must win over 200.
  t.Writer().SetU32(group_table::EntryOffset(137) + 20, 5);
  t.Writer().SetU32(group_table::EntryOffset(200) + 20, 5);
  TraceCapture cap(kTraceTrace);
  EXPECT_EQ(t.Set("NEW", 2000), 137);
  EXPECT_TRUE(cap.Has("-1 -1 137\n"));
  EXPECT_TRUE(cap.Has("[!P-GDM-S!] full,137\n"));
  EXPECT_EQ(t.Name(137), "NEW");
  // The old name was LONGGROUPNAME37; without clearing, its tail would follow NEW in the field.
  for (uint32_t b = 3; b < 16; ++b)
    EXPECT_EQ(t.bytes[group_table::EntryOffset(137) + b], 0) << b;
  EXPECT_EQ(t.Reader().U32Or0(group_table::EntryOffset(137) + 16), 0u);
  EXPECT_EQ(t.Time(137), 2000u);
  // Duplicates of a name are reported, the first one stays its entry.
  cap.Clear();
  EXPECT_EQ(t.Set("LONGGROUPNAME7", 2001), 7);
  EXPECT_TRUE(cap.Has("[!P-GDM-F!] exist multi LONGGROUPNAME7,7,107\n"));
  EXPECT_TRUE(cap.Has("[!P-GDM-F!] exist multi LONGGROUPNAME7,7,207\n"));
}

TEST(GroupTable, ActiveRefreshesOnlyValidIndex) {
  Table t;
  ASSERT_EQ(t.Set("G", 1), 0);
  group_table::Active(t.Writer(), 0, 77);
  EXPECT_EQ(t.Time(0), 77u);
  TraceCapture cap(kTraceTrace);
  const std::vector<uint8_t> before = t.bytes;
  // The nearest indices outside 0 to 299; the whole image is compared afterwards, so a stray write
  // anywhere shows.
  for (int bad : {-1, 300}) group_table::Active(t.Writer(), bad, 99);
  EXPECT_TRUE(cap.Has("[!P-GDM-A!] invalid,-1\n"));
  EXPECT_TRUE(cap.Has("[!P-GDM-A!] invalid,300\n"));
  EXPECT_EQ(t.bytes, before);
}

TEST(GroupTable, EnumReportsStaleEntriesAndStillVisitsThem) {
  Table t;
  t.Set("OLD", 100);
  t.Set("EDGE", 700);
  t.Set("NEW", 900);
  TraceCapture cap(kTraceTrace);
  std::vector<std::string> names;
  group_table::EnumData(
      t.Reader(), 1000,
      [](const char* n, void* u) {
        static_cast<std::vector<std::string>*>(u)->push_back(n);
        return true;
      },
      &names);
  EXPECT_EQ(names, (std::vector<std::string>{"OLD", "EDGE", "NEW"}));
  // 100 + 300 is below 1000, so OLD alone is reported, yet it is still visited.
  EXPECT_TRUE(cap.Has("[!P-GDM-ED!] not active,OLD,100,1000\n"));
  EXPECT_EQ(cap.Messages().size(), 1u);  // 700 + 300 is not below 1000
  // A visitor returning false stops the walk.
  names.clear();
  group_table::EnumData(
      t.Reader(), 0,
      [](const char* n, void* u) {
        static_cast<std::vector<std::string>*>(u)->push_back(n);
        return false;
      },
      &names);
  EXPECT_EQ(names, (std::vector<std::string>{"OLD"}));
}

// A foreign writer may leave a name field without a terminator.
TEST(GroupTable, UnterminatedNameStaysInsideEntry) {
  Table t;
  // Fills the last entry completely, time included, so nothing in it ends the name and a longer
  // read would leave the image.
  t.Writer().Fill(group_table::EntryOffset(299), 'X', 24);
  EXPECT_EQ(t.Name(299), std::string(16, 'X'));
  // Fifteen X must not match the sixteen stored ones, so the name goes to free entry 0.
  EXPECT_EQ(t.Set(std::string(15, 'X').c_str(), 5), 0);
  EXPECT_EQ(t.Names().back(), std::string(16, 'X'));
}

}  // namespace

}  // namespace orv
