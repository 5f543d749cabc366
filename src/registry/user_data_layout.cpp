/*
 * Edits and searches a segment of packed key/value items held in one byte span. Insert, Remove and
 * Find run CheckDataCorrect before they look at an item. The two writers then build the new
 * content in private memory from a snapshot, with FormatRemove dropping the old item of the key,
 * and copy it over the zeroed segment. The zeros behind the last item serve as the terminator. No
 * lock is taken here, so the caller must hold one.
 */
#include "registry/user_data_layout.h"

#include <cstring>

namespace orv {

namespace user_data {

void InitSegment(SegmentWriter segment) {
  // The zero fill also leaves a terminator at offset 20, so a fresh 32768-byte segment reads as an
  // empty, valid one.
  segment.Fill(0, 0, segment.Size());
  segment.SetU32(0, kMagic);
  segment.SetU32(4, kVersion);
  segment.SetU32(kSizeOffset, kSegmentSize);
}

bool CheckHeader(const SegmentReader& segment) {
  uint32_t magic = 0, version = 0, size = 0;
  return segment.U32(0, &magic) && segment.U32(4, &version) &&
         segment.U32(kSizeOffset, &size) && magic == kMagic &&
         version == kVersion && size == kSegmentSize;
}

bool CheckDataCorrect(const SegmentReader& segment, uint64_t room) {
  if (!CheckHeader(segment) || segment.Size() < kSegmentSize) return false;
  const size_t end = kSegmentSize;
  size_t cursor = kHeaderSize;
  // `cursor` never passes `end`, so the unsigned subtractions cannot wrap: a header takes 8 of at
  // least 9 bytes left, and a body is compared with the rest before it is skipped.
  for (;;) {
    if (cursor >= end) break;
    if (end - cursor < kTailRoom) return false;
    const uint32_t total = segment.U32Or0(cursor);
    const uint32_t key_length = segment.U32Or0(cursor + 4);
    cursor += kItemHeaderSize;
    // The cursor is already 8 bytes past the start of the terminator, so an empty segment has
    // 32768 - 28 = 32740 bytes left for `room` and tail.
    if (total == 0) break;
    if (key_length >= total) return false;
    if (total > end - cursor) return false;
    cursor += total;
  }
  if (room > end - cursor) return false;
  return end - cursor - room >= kTailRoom;
}

bool KeyEquals(const SegmentReader& segment, const Item& item, Key key) {
  return item.key_length == key.length &&
         segment.Equals(item.KeyOffset(), key.bytes, key.length);
}

std::vector<uint8_t> FormatItem(Key key, const uint8_t* value, size_t length) {
  std::vector<uint8_t> item(kItemHeaderSize + key.length + length);
  SegmentWriter out(item.data(), item.size());
  // Key "a" with value "three" gives total 6 and key length 1 in a 14-byte item.
  out.SetU32(0, static_cast<uint32_t>(key.length + length));
  out.SetU32(4, static_cast<uint32_t>(key.length));
  out.Write(kItemHeaderSize, key.bytes, key.length);
  out.Write(kItemHeaderSize + key.length, value, length);
  return item;
}

std::vector<uint8_t> FormatRemove(const SegmentReader& segment, Key key,
                                  size_t* used) {
  std::vector<uint8_t> image(kSegmentSize, 0);
  SegmentWriter out(image.data(), image.size());
  uint8_t header[kHeaderSize] = {};
  segment.Read(0, header, sizeof(header));
  out.Write(0, header, sizeof(header));
  size_t at = kHeaderSize;
  ForEachItem(segment, [&](const Item& item) {
    if (KeyEquals(segment, item, key)) return true;
    // The walk keeps every item inside the first 32768 bytes, so the kept
    // ones always fit the image.
    if (!out.Has(at, item.Size())) return false;
    segment.Read(item.offset, image.data() + at, item.Size());
    at += item.Size();
    return true;
  });
  *used = at;
  return image;
}

Status Insert(SegmentWriter segment, Key key, const uint8_t* value,
              size_t length) {
  if (length == 0 || !value) return Status::kInvalid;
  const size_t size =
      segment.Size() < kSegmentSize ? segment.Size() : kSegmentSize;
  std::vector<uint8_t> snapshot(size);
  segment.Read(0, snapshot.data(), size);
  const SegmentReader before(snapshot.data(), snapshot.size());
  const uint64_t need =
      static_cast<uint64_t>(key.length) + length + kItemHeaderSize;
  // The old item of the key still counts here. Passing also bounds the new item, so `used` plus
  // its size stays inside the segment.
  if (!CheckDataCorrect(before, need)) return Status::kCheckFailed;
  const std::vector<uint8_t> item = FormatItem(key, value, length);
  size_t used = 0;
  const std::vector<uint8_t> rest = FormatRemove(before, key, &used);
  // Without this, leftovers of longer earlier content could be read as items behind the new end.
  segment.Fill(0, 0, size);
  segment.Write(0, rest.data(), used);
  segment.Write(used, item.data(), item.size());
  return Status::kOk;
}

Status Remove(SegmentWriter segment, Key key) {
  const size_t size =
      segment.Size() < kSegmentSize ? segment.Size() : kSegmentSize;
  std::vector<uint8_t> snapshot(size);
  segment.Read(0, snapshot.data(), size);
  const SegmentReader before(snapshot.data(), snapshot.size());
  if (!CheckDataCorrect(before, 0)) return Status::kCheckFailed;
  size_t used = 0;
  const std::vector<uint8_t> rest = FormatRemove(before, key, &used);
  segment.Fill(0, 0, size);
  segment.Write(0, rest.data(), used);
  return Status::kOk;
}

Status Find(const SegmentReader& segment, Key key, uint8_t* buffer,
            uint32_t* size) {
  if (!CheckDataCorrect(segment, 0)) return Status::kCheckFailed;
  Status status = Status::kNotFound;
  ForEachItem(segment, [&](const Item& item) {
    if (!KeyEquals(segment, item, key)) return true;
    // Taken from the Item already read, so the size test and the copy agree even if the segment
    // changes meanwhile.
    const uint32_t length = item.ValueLength();
    if (buffer && *size >= length) {
      segment.Read(item.ValueOffset(), buffer, length);
    }
    *size = length;
    status = Status::kOk;
    return false;
  });
  return status;
}

}  // namespace user_data

}  // namespace orv
