#include <windows.h>
#include <ntsecapi.h>

#include "diag/tracer.h"
#include "message/sequence_seed.h"

namespace orv {

uint32_t RandomSequenceStart() {
  ORV_TRACE_NAME("RandomSequenceStart");
  uint32_t start = 0;
  if (RtlGenRandom(&start, sizeof start)) return start;
  // Never seen to fail; should it, the clock and the process still make the
  // start hard to foresee, if not unguessable.
  ORV_LOG(kTraceWarning, "[!MSG-NS-RSS!] RtlGenRandom Failed. Error code: %d\n",
          static_cast<int>(GetLastError()));
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<uint32_t>(now.QuadPart) ^ static_cast<uint32_t>(now.QuadPart >> 32) ^
         (GetCurrentProcessId() << 16);
}

}  // namespace orv
