// The objects of our own beside a registry lock's event (registry/
// registry_lock.h): their names, the owner segment's layout, how a holder of
// ours names itself there and what the turn semaphore's count says. All of it
// is shared by every process of ours, whatever build it comes from (32- or
// 64-bit), so none of it may change. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orv {

namespace lock_owner {

// The owner segment, at the start of its mapping; zero-filled when created.
// Not part of any registry's layout; no peer of another make reads it. Its
// word names the holder of ours in the take-over's log line and for the
// torture; nothing decides by it.
struct alignas(8) OwnerSegment {
  // W: the stamp (below) of the holder of ours inside, 0 while none is (or
  // one has not stamped yet, or has cleared it on its way out).
  int64_t owner;
};
static_assert(offsetof(OwnerSegment, owner) == 0, "W at 0");
static_assert(sizeof(OwnerSegment) == 8, "8 bytes in every build");
constexpr uint32_t kSegmentSize = sizeof(OwnerSegment);

// The registry prefix, "LOCKSTAMP-" / "LOCKMUTEX-" / "LOCKTURNS-" and the
// 64-bit FNV-1a hash of the lock event's name in 16 upper-case hex digits:
// 81 characters for any event name, so every event name the system accepts
// has them.
std::string SegmentName(const std::string& event_name);
std::string MutexName(const std::string& event_name);
std::string SemaphoreName(const std::string& event_name);
constexpr size_t kNameLength = 81;

// The turn semaphore is created with this count, which is also its maximum.
// Every entry of ours takes one count in the same wait that takes the event
// and the mutex, every release one in the same system call that sets the
// event. A holder puts counts back once the count falls below
// kReplenishBelow, long before they run out.
constexpr uint32_t kCountMax = 0x7FFFFFFF;
constexpr uint32_t kReplenishBelow = 1u << 30;

// The entries and releases of ours the system has handled, from the count
// (at most kCountMax).
constexpr uint32_t TurnsTaken(uint32_t count) { return kCountMax - count; }
// True when the last of them was an entry: its holder's release has not
// been handled, so the event is still with it.
constexpr bool HolderInside(uint32_t count) { return (TurnsTaken(count) & 1u) != 0; }
// The counts a holder puts back: an even number, so that what the count
// tells stays as it is, bringing it as close to kCountMax as that allows.
constexpr uint32_t Replenishment(uint32_t count) { return TurnsTaken(count) & ~1u; }

// A holder's stamp: its process id in the low half, the low 32 bits of its
// process creation time (a FILETIME) in the high half. Never 0 (no process
// has id 0).
constexpr uint64_t Stamp(uint32_t process_id, uint32_t creation_time_low) {
  return static_cast<uint64_t>(creation_time_low) << 32 | process_id;
}
constexpr uint32_t ProcessId(uint64_t stamp) { return static_cast<uint32_t>(stamp); }
constexpr uint32_t CreationTimeLow(uint64_t stamp) { return static_cast<uint32_t>(stamp >> 32); }

}  // namespace lock_owner

}  // namespace orv
