// The owner segment of a registry lock (registry/registry_lock.h) and its
// release semaphore: their names, the segment's layout, how a holder of ours
// names itself there, and what the semaphore's count says about a release.
// All of it is shared by every process of ours, whatever build it comes from
// (32- or 64-bit), so none of it may change. Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace orv {

namespace lock_owner {

// The owner segment, at the start of its mapping; zero-filled when created.
// Not part of any registry's layout; no peer of another make reads it. Every
// field is read and written with interlocked operations.
struct alignas(8) OwnerSegment {
  // W: the stamp (below) of the holder of ours, 0 while no holder of ours
  // is inside (or one is in a window listed in registry_lock.h).
  int64_t owner;
  // R: the release record (below) of a holder of ours that is leaving or
  // has just left, 0 when none.
  int64_t release;
  // M: how many of our releases the system has handled, as far as the
  // holder knows: the release semaphore's count is kReleaseCountMax - M.
  // Written only by a holder.
  int32_t mirror;
  int32_t reserved;
};
static_assert(offsetof(OwnerSegment, owner) == 0, "W at 0");
static_assert(offsetof(OwnerSegment, release) == 8, "R at 8");
static_assert(offsetof(OwnerSegment, mirror) == 16, "M at 16");
static_assert(sizeof(OwnerSegment) == 24, "24 bytes in every build");
constexpr uint32_t kSegmentSize = sizeof(OwnerSegment);

// "MAROORV-PNETLIB-1.4.6-F87B7C397FE44389B4D9E852891E5E0F-LOCKOWNER-" and
// the 64-bit FNV-1a hash of the lock event's name in 16 upper-case hex
// digits: 81 characters for any event name, so every event name the system
// accepts has an owner segment.
std::string SegmentName(const std::string& event_name);
constexpr size_t kSegmentNameLength = 81;
// The release semaphore's: "...-LOCKREL-" and the same hash (79 characters).
std::string SemaphoreName(const std::string& event_name);
constexpr size_t kSemaphoreNameLength = 79;

// The release semaphore is created with this count, which is also its
// maximum; every release of ours takes one count in the same system call
// that sets the event. A holder puts the counts back once M passes
// kReplenishAbove, long before they run out.
constexpr uint32_t kReleaseCountMax = 0x7FFFFFFF;
constexpr uint32_t kReplenishAbove = 1u << 30;

// A holder's stamp: its process id in the low half, the low 32 bits of its
// process creation time (a FILETIME) in the high half, so that a reused
// process id does not pass for the holder. Never 0 (no process has id 0).
constexpr uint64_t Stamp(uint32_t process_id, uint32_t creation_time_low) {
  return static_cast<uint64_t>(creation_time_low) << 32 | process_id;
}
constexpr uint32_t ProcessId(uint64_t stamp) { return static_cast<uint32_t>(stamp); }
constexpr uint32_t CreationTimeLow(uint64_t stamp) { return static_cast<uint32_t>(stamp >> 32); }

// A release record: the leaving holder's process id in the low half and M
// as it read it (the semaphore count its release expects to find before
// taking one) in the high half. Never 0.
constexpr uint64_t Record(uint32_t process_id, uint32_t expected) {
  return static_cast<uint64_t>(expected) << 32 | process_id;
}
constexpr uint32_t RecordProcessId(uint64_t record) { return static_cast<uint32_t>(record); }
constexpr uint32_t RecordExpected(uint64_t record) { return static_cast<uint32_t>(record >> 32); }

// What the semaphore's `count` says about the release recorded with
// `expected`, once its process has ended (no later call of it can reach the
// system): kNotReached, its call never reached the system (the event is
// still consumed); kReached, the system handled it (and perhaps no later
// release of ours yet); kUnknown, anything else (later releases, or a count
// that does not fit).
enum ReleaseFate { kNotReached, kReached, kUnknown };
constexpr ReleaseFate JudgeRelease(uint32_t count, uint32_t expected) {
  if (expected >= kReleaseCountMax) return kUnknown;
  if (count == kReleaseCountMax - expected) return kNotReached;
  if (count == kReleaseCountMax - expected - 1) return kReached;
  return kUnknown;
}

// M for a semaphore count, as a holder resets it (count at most the maximum).
constexpr uint32_t MirrorFor(uint32_t count) { return kReleaseCountMax - count; }

}  // namespace lock_owner

}  // namespace orv
