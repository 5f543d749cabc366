// The CPU time the whole process uses while its thread only serves its
// message queue, as a game's idle main thread would.
#pragma once

#include <windows.h>

namespace orv {

struct IdleCpu {
  double seconds = 0;      // wall time measured
  double user_ms = 0;      // CPU time of every thread of the process
  double kernel_ms = 0;
  double percent_of_core = 0;
};

// Pumps this thread's messages for `ms` and reads GetProcessTimes around it.
IdleCpu MeasureIdleCpu(DWORD ms);

}  // namespace orv
