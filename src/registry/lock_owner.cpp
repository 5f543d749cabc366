#include "registry/lock_owner.h"

#include "base/kernel_object_names.h"

namespace orv {

namespace lock_owner {

namespace {

// The registry prefix, `kind` and the 64-bit FNV-1a hash of the event's
// name in 16 upper-case hex digits.
std::string HashedName(const char* kind, const std::string& event_name) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (unsigned char c : event_name) {
    hash ^= c;
    hash *= 0x100000001B3ull;
  }
  static const char kDigits[] = "0123456789ABCDEF";
  std::string name = std::string(kRegistryNamePrefix) + kind;
  for (int shift = 60; shift >= 0; shift -= 4) name += kDigits[(hash >> shift) & 0xF];
  return name;
}

}  // namespace

std::string SegmentName(const std::string& event_name) {
  return HashedName("LOCKSTAMP-", event_name);
}

std::string MutexName(const std::string& event_name) {
  return HashedName("LOCKMUTEX-", event_name);
}

std::string SemaphoreName(const std::string& event_name) {
  return HashedName("LOCKTURNS-", event_name);
}

}  // namespace lock_owner

}  // namespace orv
