// Test support: waits until a count that another thread advances has stood
// still for a while, for a test that must let that thread finish work already
// due that it does not report (the last datagrams of a flood, a wake-up an
// earlier step caused). Runs on the test's thread; `count` is read there.
// Test-only.
//
//   WaitUntilSettled([&] { return server.IdleWakeups(); }, 100, 2000);
#pragma once

#include <windows.h>

namespace orv {

// Returns once `count()` has not changed for `quiet_ms`, or after `max_ms`.
template <class Count>
void WaitUntilSettled(const Count& count, DWORD quiet_ms, DWORD max_ms) {
  constexpr DWORD kStepMs = 10;
  auto seen = count();
  for (DWORD quiet = 0, waited = 0; quiet < quiet_ms && waited < max_ms; waited += kStepMs) {
    Sleep(kStepMs);
    const auto now = count();
    quiet = now == seen ? quiet + kStepMs : 0;
    seen = now;
  }
}

}  // namespace orv
