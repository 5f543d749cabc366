// Fuzzes the group directory segment: an arbitrary 7212-byte image and a
// sequence of set, active and enumeration steps. ASan catches any access
// outside the image; a successful set must leave its name findable.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "registry/group_table.h"

namespace orv {

int FuzzOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> image(group_table::kSegmentSize, 0);
  SegmentWriter seg(image.data(), image.size());
  size_t pos = 0;
  auto byte = [&]() -> uint8_t { return pos < size ? data[pos++] : 0; };
  if (byte() & 1) group_table::InitSegment(seg);
  // Raw image bytes first, as many as the input gives up to the image size.
  const size_t raw_high = byte();
  const size_t raw = (raw_high << 8 | byte()) % 7213;
  for (size_t i = 0; i < raw && pos < size; ++i) image[i] = data[pos++];

  int current = -1;
  uint32_t now = 0;
  // Each step scans all 300 entries: sixteen per input reach every path,
  // more would only make each input slower.
  for (int steps = 0; steps < 16 && pos < size; ++steps) {
    const uint8_t op = byte();
    now += op;
    switch (op % 3) {
      case 0: {
        char name[20] = {};
        const size_t len = byte() % 18;
        for (size_t i = 0; i < len; ++i) name[i] = static_cast<char>(byte() | 1);
        if (group_table::Set(seg, name, now, &current)) {
          const group_table::FindResult found = group_table::Find(seg, name);
          if (found.own != current) __builtin_trap();
        } else if (current != -1) {
          __builtin_trap();
        }
        break;
      }
      case 1:
        group_table::Active(seg, (op & 8) ? current : byte() * 3 - 100, now);
        break;
      default: {
        int visited = 0;
        group_table::EnumData(
            seg, now,
            [](const char* name, void* user) {
              if (std::strlen(name) > group_table::kNameSize) __builtin_trap();
              return ++*static_cast<int*>(user) < 400;
            },
            &visited);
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
