// One participant process of the lock torture: enters and leaves the lock in
// a loop, with short holds of random length (spun, as a registry scan or
// rewrite is) and short random gaps, until the board says quit. Participants
// of ours use RegistryLock; event-only ones wait on and set the bare event.
// Everything runs on the process's main thread (the one the parent suspends).
// Asked by the parent (Slot::end_inside), a participant ends its own process
// with TerminateProcess at a random instant of its next hold, as a crash
// inside a registry operation would.
#pragma once

#include <windows.h>

#include <string>

namespace orv {

namespace torture {

struct ParticipantOptions {
  std::string group;  // the run's group name (torture_board.h)
  LONG slot = 0;
  LONG kind = 0;
  DWORD timeout_ms = 200;
  unsigned seed = 1;
};

// Holds last between these many microseconds; gaps between 0 and kGapMaxUs.
constexpr LONG kHoldMinUs = 50;
constexpr LONG kHoldMaxUs = 500;
constexpr LONG kGapMaxUs = 300;

// The process's exit code: 0 after quit, 2 when the board or lock is missing.
int RunParticipant(const ParticipantOptions& options);

}  // namespace torture

}  // namespace orv
