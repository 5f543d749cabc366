// The owner word of a registry lock (registry/registry_lock.h): how a holder
// of ours names itself in it, and the name of the small segment that holds
// it. Both are shared by every process of ours, whatever build it comes from
// (32- or 64-bit, older or newer), so neither may change. Platform-free.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

namespace lock_owner {

// The segment: one 64-bit word at offset 0, zero while no holder of ours has
// stamped it. Not part of any registry's layout; no peer of another make
// reads it.
constexpr uint32_t kSegmentSize = 8;

// "MAROORV-PNETLIB-1.4.6-F87B7C397FE44389B4D9E852891E5E0F-LOCKOWNER-" and
// the 64-bit FNV-1a hash of the lock event's name in 16 upper-case hex
// digits: 81 characters for any event name, so every event name the system
// accepts has an owner segment.
std::string SegmentName(const std::string& event_name);
constexpr size_t kSegmentNameLength = 81;

// A holder's stamp: its process id in the low half, the low 32 bits of its
// process creation time (a FILETIME) in the high half, so that a reused
// process id does not pass for the holder. Never 0 (no process has id 0).
constexpr uint64_t Stamp(uint32_t process_id, uint32_t creation_time_low) {
  return static_cast<uint64_t>(creation_time_low) << 32 | process_id;
}
constexpr uint32_t ProcessId(uint64_t stamp) { return static_cast<uint32_t>(stamp); }
constexpr uint32_t CreationTimeLow(uint64_t stamp) { return static_cast<uint32_t>(stamp >> 32); }

}  // namespace lock_owner

}  // namespace orv
