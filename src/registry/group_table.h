// One segment of the group directory: a 12-byte header and 300 entries of 24
// bytes. Works on a byte span only, every access checked against it, with no
// system calls, so the directory's walks can be fuzzed natively.
//
//   header: magic "DGPP", version 0x20001, capacity 300 (u32 LE each)
//   entry:  name (16 bytes, zero-padded, first byte 0 = free), zero word,
//           last active time in tick seconds
#pragma once

#include <cstddef>
#include <cstdint>

#include "registry/segment_span.h"

namespace orv {

namespace group_table {

constexpr uint32_t kSegmentSize = 7212;
constexpr uint32_t kMagic = 0x50504744;  // "DGPP" in memory
constexpr uint32_t kVersion = 0x20001;
constexpr uint32_t kCapacity = 300;
constexpr uint32_t kHeaderSize = 12;
constexpr uint32_t kEntrySize = 24;
constexpr uint32_t kNameSize = 16;
constexpr uint32_t kMaxNameLength = 15;
constexpr uint32_t kZeroOffset = 16;
constexpr uint32_t kTimeOffset = 20;
// An entry not refreshed for this long is reported as not active.
constexpr uint32_t kInactiveSeconds = 300;

constexpr size_t EntryOffset(uint32_t index) {
  return kHeaderSize + static_cast<size_t>(index) * kEntrySize;
}

void InitSegment(SegmentWriter segment);
bool CheckSegment(const SegmentReader& segment);

// The entry's name as a terminated text (at most 16 characters, even when a
// foreign writer left no zero in the field); false when the entry is not in
// the span. A free entry gives an empty name.
bool ReadName(const SegmentReader& segment, uint32_t index,
              char (&name)[kNameSize + 1]);
// True when the entry's zero-padded name equals `name` (length at most 15).
bool NameEquals(const SegmentReader& segment, uint32_t index,
                const char* name, size_t length);

struct FindResult {
  int own = -1;
  int free = -1;
  int oldest = -1;
};
// Scans all entries: the first one holding `name`, the first free one and
// the first with the smallest last-active time. Logs each duplicate.
FindResult Find(const SegmentReader& segment, const char* name);

// The locked part of set: finds or takes an entry for `name` (at most 15
// characters) and stamps it with `now`. `*current` becomes the entry index,
// or -1 on failure.
bool Set(SegmentWriter segment, const char* name, uint32_t now, int* current);

// Refreshes the entry `current`; logs and does nothing for an index that is
// not an entry.
void Active(SegmentWriter segment, int current, uint32_t now);

// Hands each used entry's name to `visitor` in index order until it returns
// false; entries older than the inactive limit are reported at Debug level.
using Visitor = bool (*)(const char* name, void* user_data);
void EnumData(const SegmentReader& segment, uint32_t now, Visitor visitor,
              void* user_data);

}  // namespace group_table

}  // namespace orv
