#include "registry/lock_owner.h"

#include "base/kernel_object_names.h"

namespace orv {

namespace lock_owner {

std::string SegmentName(const std::string& event_name) {
  uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a, 64 bits
  for (unsigned char c : event_name) {
    hash ^= c;
    hash *= 0x100000001B3ull;
  }
  static const char kDigits[] = "0123456789ABCDEF";
  std::string name = std::string(kRegistryNamePrefix) + "LOCKOWNER-";
  for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(hash >> shift) & 0xF];
  return name;
}

}  // namespace lock_owner

}  // namespace orv
