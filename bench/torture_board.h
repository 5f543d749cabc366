// The lock torture's scoreboard: one named segment of the torture's own that
// the parent (lock_torture.exe) creates and every participant process maps.
// Each participant has a slot it alone writes (its phase, counters, the hold
// it is in, where its code lies), except `dead` and `end_inside`, which the
// parent writes. The
// `holder` word is the torture's own count of who is inside the lock: a
// participant that enters and finds it naming a live participant has found
// two holders. Every field is a 32- or 64-bit word written with plain or
// interlocked stores; a reader may see a slot mid-change, which the parent
// tolerates (it only aims kills and sums counters).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "base/scoped_handle.h"
#include "registry/mapped_view.h"

namespace orv {

namespace torture {

enum Kind : LONG {
  kEventOnly = 0,        // waits on the event alone, as a peer of another make
  kHolder = 1,           // ours; killed inside its holds and anywhere in its loop
  kWaiterKilled = 2,     // ours; killed at random instants while it waits
  kWaiterSuspended = 3,  // ours; suspended (SuspendThread) while it waits
  kKindCount = 4,
};
const char* KindName(LONG kind);

// Where a participant is, by its own marks.
enum Phase : LONG {
  kOutside = 0,  // between holds
  kWaiting = 1,  // set before the wait; still set until the entry is marked
  kInside = 2,   // entered, counted and marked as the holder
  kLeaving = 3,  // holder mark cleared, lock not yet left
};

struct Slot {
  volatile LONG kind;
  volatile LONG phase;
  volatile LONG dead;       // parent: set once the process is known to have ended
  volatile LONG idle;       // set while the participant obeys a pause
  volatile LONG thread_id;  // the thread that waits (the main thread)
  volatile LONG entries;
  volatile LONG takeovers;
  volatile LONG timeouts;
  volatile LONG hold_serial;  // +1 on every entry, after hold_start and hold_us
  volatile LONG hold_us;      // length of the current hold
  volatile LONG64 hold_start;  // QueryPerformanceCounter at the entry
  volatile LONG end_inside;    // parent: end yourself at a random instant of your next hold
  volatile LONG image_size;    // the participant's executable image in its memory, where
  volatile LONG64 image_base;  // its own code (the lock's included) runs
  LONG reserved[16];
};
static_assert(sizeof(Slot) == 128, "two cache lines per slot");

constexpr LONG kMaxSlots = 8192;  // a run of 1000 rounds replaces some 4200 victims

struct Board {
  volatile LONG holder;  // slot index + 1 of the one inside, 0 when nobody
  volatile LONG violations;
  volatile LONG pause;  // participants stop entering and set `idle`
  volatile LONG quit;
  volatile LONG entries_total;
  volatile LONG entries_ours;  // by participants of ours
  LONG reserved[10];
  Slot slots[kMaxSlots];
};

// The board of one run, mapped writable.
class BoardMapping {
 public:
  // The parent creates it (zero-filled), the participants open it.
  bool Create(const std::string& name);
  bool Open(const std::string& name);
  Board* Get() const { return static_cast<Board*>(view_.Get()); }

 private:
  bool Map();
  ScopedHandle mapping_;
  MappedView view_;
};

// Names of one run: the lock event is a client-server registry lock name with
// a group of the run's own (long enough that companion objects named after
// the whole event name would no longer fit), the board is named after it.
std::string GroupName(DWORD parent_pid);
std::string EventName(const std::string& group);
std::string BoardName(const std::string& group);

// QueryPerformanceCounter ticks.
LONG64 Now();
LONG64 TicksPerSecond();
LONG64 Ticks(LONG64 microseconds);
double Milliseconds(LONG64 ticks);
// Busy-waits (as a hold does its work) until Now() reaches `deadline`.
void SpinUntil(LONG64 deadline);

}  // namespace torture

}  // namespace orv
