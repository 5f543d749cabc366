// The user-data segment: a 20-byte header, then variable-length items back to
// back, ended by a zero word. Every function here works on a byte span only,
// checks every access against it, and needs no system calls, so the
// segment's parsing can be fuzzed natively.
//
//   header: magic "DUPP", version 0x20001, 0, 0, size 32768 (u32 LE each)
//   item:   total (key + value length), key length, key bytes, value bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "registry/segment_span.h"

namespace orv {

namespace user_data {

constexpr uint32_t kSegmentSize = 32768;
constexpr uint32_t kMagic = 0x50505544;  // "DUPP" in memory
constexpr uint32_t kVersion = 0x20001;
constexpr uint32_t kSizeOffset = 16;
constexpr uint32_t kHeaderSize = 20;
constexpr uint32_t kItemHeaderSize = 8;
// Room that must stay behind the last item: its terminator and more.
constexpr uint32_t kTailRoom = 9;

struct Key {
  const uint8_t* bytes;
  size_t length;
};

// One item as found in a segment; offsets are into the span walked.
struct Item {
  size_t offset;  // of the item header
  uint32_t total;
  uint32_t key_length;
  size_t KeyOffset() const { return offset + kItemHeaderSize; }
  size_t ValueOffset() const { return KeyOffset() + key_length; }
  uint32_t ValueLength() const { return total - key_length; }
  size_t Size() const { return kItemHeaderSize + static_cast<size_t>(total); }
};

// Zero-fills the segment and writes the header.
void InitSegment(SegmentWriter segment);
// Magic, version and size word; the items are not looked at.
bool CheckHeader(const SegmentReader& segment);
// The structure test run before every access: header, a well-formed item
// sequence with its terminator, and `room` more bytes plus the tail room
// free behind the terminator.
bool CheckDataCorrect(const SegmentReader& segment, uint64_t room);

// Walks the items from offset 20 up to the terminator and hands each to
// `visit` (returning false stops). Stops silently at the first item that is
// not whole inside the first 32768 bytes of the span or whose key length is
// not below its total, so it is safe on any content.
template <typename Visit>
void ForEachItem(const SegmentReader& segment, Visit visit) {
  const size_t end =
      segment.Size() < kSegmentSize ? segment.Size() : kSegmentSize;
  size_t cursor = kHeaderSize;
  while (cursor <= end && end - cursor >= kItemHeaderSize) {
    Item item{cursor, segment.U32Or0(cursor), segment.U32Or0(cursor + 4)};
    if (item.total == 0 || item.key_length >= item.total) return;
    if (item.total > end - cursor - kItemHeaderSize) return;
    if (!visit(item)) return;
    cursor += item.Size();
  }
}

bool KeyEquals(const SegmentReader& segment, const Item& item, Key key);

// The item bytes for a key and value.
std::vector<uint8_t> FormatItem(Key key, const uint8_t* value, size_t length);
// A 32768-byte image: the header and every item whose key differs from
// `key`; `used` gets 20 plus the sizes of the items kept.
std::vector<uint8_t> FormatRemove(const SegmentReader& segment, Key key,
                                  size_t* used);

enum class Status { kOk, kCheckFailed, kNotFound, kInvalid };

// The operations on a segment the caller holds the lock of. An empty value
// is refused with kInvalid (with an empty key too its item would read as the
// terminator); an empty key is the caller's to refuse. Insert and
// Remove work on a snapshot, so content that another process changes while
// they run cannot make them write anything but a whole, checked image.
Status Insert(SegmentWriter segment, Key key, const uint8_t* value,
              size_t length);
Status Remove(SegmentWriter segment, Key key);
// Copies the value when `buffer` is given and `*size` is large enough; in
// every found case `*size` becomes the value's length.
Status Find(const SegmentReader& segment, Key key, uint8_t* buffer,
            uint32_t* size);

}  // namespace user_data

}  // namespace orv
