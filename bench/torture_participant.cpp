#include "torture_participant.h"

#include <cstdint>
#include <cstdio>
#include <random>

#include "base/scoped_handle.h"
#include "registry/registry_lock.h"
#include "torture_board.h"

namespace orv {

namespace torture {
namespace {

// The lock as this kind of participant takes it.
class ParticipantLock {
 public:
  bool Open(LONG kind, const std::string& event_name) {
    ours_ = kind != kEventOnly;
    if (ours_) return lock_.Create(event_name) && lock_.CanTakeOver();
    event_.Reset(CreateEventA(nullptr, FALSE, TRUE, event_name.c_str()));
    return event_.Valid();
  }
  // kEntered, kTakenOver or kTimedOut (kFailed counts as a time-out).
  RegistryLock::Entry Enter(DWORD timeout_ms) {
    if (ours_) return lock_.Acquire(timeout_ms);
    return WaitForSingleObject(event_.Get(), timeout_ms) == WAIT_OBJECT_0
               ? RegistryLock::kEntered
               : RegistryLock::kTimedOut;
  }
  void Leave() {
    if (ours_) lock_.Release(); else SetEvent(event_.Get());
  }

 private:
  bool ours_ = false;
  RegistryLock lock_;
  ScopedHandle event_;
};

// Marks `id` as the one inside. A mark left by a participant that died inside
// is taken over; one left by a live participant is a second holder. The
// parent marks a victim dead a moment after its end (once its wait on the
// process returns), and a take-over may come sooner (a waiter whose time-out
// had passed while it was suspended), so the mark gets that moment.
void MarkInside(Board* board, LONG id) {
  const LONG previous = InterlockedCompareExchange(&board->holder, id, 0);
  if (previous == 0) return;
  if (previous > 0 && previous <= kMaxSlots) {
    const Slot& other = board->slots[previous - 1];
    const LONG64 deadline = Now() + TicksPerSecond() / 10;
    while (!other.dead && Now() < deadline) Sleep(0);
    if (other.dead && InterlockedCompareExchange(&board->holder, id, previous) == previous)
      return;
  }
  InterlockedIncrement(&board->violations);
  std::fprintf(stderr, "lock_torture: slot %ld entered while slot %ld was inside\n",
               static_cast<long>(id - 1), static_cast<long>(previous - 1));
  InterlockedExchange(&board->holder, id);
}

}  // namespace

int RunParticipant(const ParticipantOptions& options) {
  BoardMapping mapping;
  if (options.slot < 0 || options.slot >= kMaxSlots || !mapping.Open(BoardName(options.group)))
    return 2;
  Board* board = mapping.Get();
  Slot& slot = board->slots[options.slot];
  ParticipantLock lock;
  if (!lock.Open(options.kind, EventName(options.group))) return 2;
  slot.kind = options.kind;
  const HMODULE image = GetModuleHandleA(nullptr);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      reinterpret_cast<const char*>(image) + dos->e_lfanew);
  slot.image_base = static_cast<LONG64>(reinterpret_cast<uintptr_t>(image));
  slot.image_size = static_cast<LONG>(nt->OptionalHeader.SizeOfImage);
  slot.thread_id = static_cast<LONG>(GetCurrentThreadId());

  std::mt19937 random(options.seed);
  std::uniform_int_distribution<LONG> hold(kHoldMinUs, kHoldMaxUs), gap(0, kGapMaxUs);
  const LONG id = options.slot + 1;
  while (!board->quit) {
    if (board->pause) {
      slot.idle = 1;
      while (board->pause && !board->quit) Sleep(1);
      slot.idle = 0;
      continue;
    }
    slot.phase = kWaiting;
    const RegistryLock::Entry entry = lock.Enter(options.timeout_ms);
    if (entry != RegistryLock::kEntered && entry != RegistryLock::kTakenOver) {
      InterlockedIncrement(&slot.timeouts);
      slot.phase = kOutside;
      continue;
    }
    MarkInside(board, id);
    const LONG hold_us = hold(random);
    const LONG64 start = Now();
    slot.hold_us = hold_us;
    slot.hold_start = start;
    InterlockedIncrement(&slot.hold_serial);
    slot.phase = kInside;
    if (entry == RegistryLock::kTakenOver) InterlockedIncrement(&slot.takeovers);
    InterlockedIncrement(&slot.entries);
    InterlockedIncrement(&board->entries_total);
    if (options.kind != kEventOnly) InterlockedIncrement(&board->entries_ours);

    if (slot.end_inside) {
      // A crash inside the lock: this process ends at a random instant of the hold.
      SpinUntil(start + Ticks(std::uniform_int_distribution<LONG>(0, hold_us - 1)(random)));
      TerminateProcess(GetCurrentProcess(), 9);
    }
    SpinUntil(start + Ticks(hold_us));

    if (board->holder != id) {
      InterlockedIncrement(&board->violations);
      std::fprintf(stderr, "lock_torture: slot %ld lost its hold to slot %ld\n",
                   static_cast<long>(options.slot), static_cast<long>(board->holder - 1));
    }
    slot.phase = kLeaving;
    InterlockedCompareExchange(&board->holder, 0, id);
    lock.Leave();
    slot.phase = kOutside;
    SpinUntil(Now() + Ticks(gap(random)));
  }
  return 0;
}

}  // namespace torture

}  // namespace orv
