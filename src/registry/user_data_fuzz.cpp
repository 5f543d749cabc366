// Fuzzes the user-data segment walk and operations: an arbitrary 32768-byte
// image (optionally starting from a valid header) and a sequence of inserts,
// removes and finds. ASan catches any access outside the image; the
// invariants below catch operations that report success wrongly.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "registry/user_data_layout.h"

namespace orv {

namespace {

struct Input {
  const uint8_t* p;
  size_t n;
  uint8_t Byte() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  uint16_t U16() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  size_t Take(size_t want, const uint8_t** out) {
    const size_t k = want < n ? want : n;
    *out = p;
    p += k;
    n -= k;
    return k;
  }
};

}  // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
  Input in{data, size};
  std::vector<uint8_t> image(user_data::kSegmentSize, 0);
  SegmentWriter seg(image.data(), image.size());
  const uint8_t mode = in.Byte();
  if (mode & 1) user_data::InitSegment(seg);
  // Overlay raw bytes anywhere in the image.
  const uint16_t at = in.U16() % user_data::kSegmentSize;
  const uint8_t* raw = nullptr;
  const size_t raw_len = in.Take(in.U16(), &raw);
  seg.Write(at, raw, raw_len < image.size() - at ? raw_len : image.size() - at);

  // The plain walk and the remove image on the unchecked image: both must
  // stay inside it and keep only whole items.
  size_t walked = user_data::kHeaderSize;
  user_data::ForEachItem(seg, [&](const user_data::Item& item) {
    if (item.offset + item.Size() > image.size()) __builtin_trap();
    walked = item.offset + item.Size();
    return true;
  });
  {
    size_t used = 0;
    const uint8_t none = 0;
    user_data::FormatRemove(seg, user_data::Key{&none, 1}, &used);
    if (used > walked) __builtin_trap();
  }

  while (in.n) {
    const uint8_t op = in.Byte();
    const uint8_t* key = nullptr;
    const size_t key_len = in.Take(in.Byte() % 24, &key);
    const user_data::Key k{key, key_len};
    switch (op % 3) {
      case 0: {
        const uint8_t* value = nullptr;
        // Lengths up to 64 KiB, so the room rule is crossed both ways.
        size_t value_len = in.U16();
        std::vector<uint8_t> value_buf(value_len, op);
        const size_t given = in.Take(value_len, &value);
        if (given) std::memcpy(value_buf.data(), value, given);
        const bool ok = user_data::Insert(seg, k, value_buf.data(),
                                          value_buf.size()) ==
                        user_data::Status::kOk;
        if (ok) {
          if (!user_data::CheckDataCorrect(SegmentReader(image.data(),
                                                         image.size()), 0))
            __builtin_trap();
          std::vector<uint8_t> back(value_len + 1);
          uint32_t back_len = static_cast<uint32_t>(back.size());
          if (user_data::Find(seg, k, back.data(), &back_len) !=
                  user_data::Status::kOk ||
              back_len != value_len ||
              std::memcmp(back.data(), value_buf.data(), value_len) != 0)
            __builtin_trap();
        }
        break;
      }
      case 1:
        if (user_data::Remove(seg, k) == user_data::Status::kOk) {
          uint32_t len = 0;
          if (user_data::Find(seg, k, nullptr, &len) !=
              user_data::Status::kNotFound)
            __builtin_trap();
        }
        break;
      default: {
        std::vector<uint8_t> buf(in.Byte() * 8);
        uint32_t len = static_cast<uint32_t>(buf.size());
        user_data::Find(seg, k, buf.empty() ? nullptr : buf.data(), &len);
        break;
      }
    }
  }
  return 0;
}

}  // namespace orv

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return orv::FuzzOneInput(data, size);
}
