/*
 * Keeps a fixed table of group names with a last-active time each. Set scans the table through
 * Find and uses the name's own entry, else the first free one, else the one with the oldest time,
 * then passes the index back for later calls to Active. EnumData walks the used entries without
 * changing them. Nothing here takes a lock, so callers of Set must hold one, or two of them could
 * claim the same entry.
 */
#include "registry/group_table.h"

#include <cstring>

#include "diag/tracer.h"

namespace orv {

namespace group_table {

void InitSegment(SegmentWriter segment) {
  // Zeroing the whole segment makes every entry free, as a first name byte of 0 means free, and
  // gives it time 0. It has to come before the header words or it would wipe them.
  segment.Fill(0, 0, segment.Size());
  segment.SetU32(0, kMagic);
  segment.SetU32(4, kVersion);
  segment.SetU32(8, kCapacity);
}

bool CheckSegment(const SegmentReader& segment) {
  uint32_t magic = 0, version = 0, capacity = 0;
  return segment.Size() >= kSegmentSize && segment.U32(0, &magic) &&
         segment.U32(4, &version) && segment.U32(8, &capacity) &&
         magic == kMagic && version == kVersion && capacity == kCapacity;
}

bool ReadName(const SegmentReader& segment, uint32_t index,
              char (&name)[kNameSize + 1]) {
  // The buffer is one byte longer than the field, so this zero ends the text even if all 16 bytes
  // are in use. It also leaves an empty name when the read fails.
  std::memset(name, 0, sizeof(name));
  return index < kCapacity &&
         segment.Read(EntryOffset(index), name, kNameSize);
}

namespace {

// A 16-byte name field holds `name` (at most 15 characters): its characters,
// then a zero.
bool FieldHolds(const uint8_t (&field)[kNameSize], const char* name, size_t length) {
  // The length is tested first because it bounds both the comparison and the index after it. The
  // zero test stops "AB" from matching a field that holds "ABC".
  return length <= kMaxNameLength && std::memcmp(field, name, length) == 0 &&
         field[length] == 0;
}

}  // namespace

bool NameEquals(const SegmentReader& segment, uint32_t index,
                const char* name, size_t length) {
  uint8_t field[kNameSize];
  return index < kCapacity && segment.Read(EntryOffset(index), field, sizeof field) &&
         FieldHolds(field, name, length);
}

FindResult Find(const SegmentReader& segment, const char* name) {
  ORV_TRACE_NAME("CGroupDataManager::_find");
  FindResult result;
  const size_t length = std::strlen(name);
  // Starts at the largest value so that any smaller time replaces it. The strict comparison below
  // keeps the lowest index among equal times.
  uint32_t oldest_time = 0xFFFFFFFFu;
  for (uint32_t i = 0; i < kCapacity; ++i) {
    // The name field copied once: every set scans all 300 entries.
    uint8_t field[kNameSize];
    uint32_t time = 0;
    // A span too short for the entry ends the scan with what was found so far. With an empty span
    // all three results stay -1, and Set then fails without writing.
    if (!segment.Read(EntryOffset(i), field, sizeof field) ||
        !segment.U32(EntryOffset(i) + kTimeOffset, &time))
      break;
    if (time < oldest_time) {
      oldest_time = time;
      result.oldest = static_cast<int>(i);
    }
    if (FieldHolds(field, name, length)) {
      if (result.own == -1) {
        result.own = static_cast<int>(i);
      } else {
        ORV_LOG(kTraceError, "[!P-GDM-F!] exist multi %s,%u,%u", name,
                static_cast<unsigned>(result.own), static_cast<unsigned>(i));
      }
      continue;
    }
    if (result.free == -1 && field[0] == 0) result.free = static_cast<int>(i);
  }
  return result;
}

bool Set(SegmentWriter segment, const char* name, uint32_t now, int* current) {
  ORV_TRACE_NAME("CGroupDataManager::set");
  *current = -1;
  const size_t length = std::strlen(name);
  if (length > kMaxNameLength) return false;
  const FindResult found = Find(segment, name);
  ORV_LOG(kTraceInfo, "%d %d %d", found.own, found.free, found.oldest);
  if (found.own != -1) {
    *current = found.own;
    segment.SetU32(EntryOffset(found.own) + kTimeOffset, now);
    return true;
  }
  int index = found.free;
  // The oldest entry is used only when none is free, so no name is pushed out while there is room.
  if (index == -1 && found.oldest != -1) {
    ORV_LOG(kTraceWarning, "[!P-GDM-S!] full,%u",
            static_cast<unsigned>(found.oldest));
    index = found.oldest;
  }
  if (index == -1) {
    ORV_LOG(kTraceError, "[!P-GDM-S!] won't happen");
    return false;
  }
  // Index 41, for example, gives 12 + 41 * 24 = 996, with its time at 1016.
  const size_t at = EntryOffset(static_cast<uint32_t>(index));
  char padded[kNameSize] = {};
  std::memcpy(padded, name, length);
  segment.SetU32(at + kZeroOffset, 0);
  segment.SetU32(at + kTimeOffset, now);
  // Writes all 16 bytes, so nothing of a longer previous name is left behind. The name comes after
  // the time, so a free entry is stamped before it is marked as used.
  segment.Write(at, padded, kNameSize);
  *current = index;
  return true;
}

void Active(SegmentWriter segment, int current, uint32_t now) {
  ORV_TRACE_NAME("CGroupDataManager::active");
  // The cast turns -1 into 4294967295, so a single comparison rejects negative and too large
  // indexes alike.
  if (static_cast<uint32_t>(current) < kCapacity) {
    segment.SetU32(EntryOffset(static_cast<uint32_t>(current)) + kTimeOffset,
                   now);
  } else {
    ORV_LOG(kTraceWarning, "[!P-GDM-A!] invalid,%d", current);
  }
}

void EnumData(const SegmentReader& segment, uint32_t now, Visitor visitor,
              void* user_data) {
  ORV_TRACE_NAME("CGroupDataManager::enum_data");
  for (uint32_t i = 0; i < kCapacity; ++i) {
    char name[kNameSize + 1];
    if (!ReadName(segment, i, name)) break;
    if (name[0] == 0) continue;
    const uint32_t time = segment.U32Or0(EntryOffset(i) + kTimeOffset);
    // The sum is taken in 64 bits so that it cannot wrap. With time 1000 the entry is reported
    // from 1301 on, not yet at 1300. It is only logged and still goes to the visitor.
    if (time < now && uint64_t{time} + kInactiveSeconds < now) {
      ORV_LOG(kTraceDebug, "[!P-GDM-ED!] not active,%s,%d,%d", name,
              static_cast<int>(time), static_cast<int>(now));
    }
    if (!visitor(name, user_data)) break;
  }
}

}  // namespace group_table

}  // namespace orv
