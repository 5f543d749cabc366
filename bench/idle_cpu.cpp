/*
 * Keeps the calling thread in a message loop for a given time and compares the process's CPU times
 * before and after. The difference, set against the wall time, gives the share of one core.
 */
#include "idle_cpu.h"

#include "base/timer_message.h"

namespace orv {

namespace {

double Ms(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return static_cast<double>(value.QuadPart) / 10000.0;  // 100 ns units
}

// On failure the outputs keep their old values, which are zero in MeasureIdleCpu.
bool Times(double* user_ms, double* kernel_ms) {
  FILETIME created, exited, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return false;
  *user_ms = Ms(user);
  *kernel_ms = Ms(kernel);
  return true;
}

}  // namespace

IdleCpu MeasureIdleCpu(DWORD ms) {
  IdleCpu result;
  double user0 = 0, kernel0 = 0, user1 = 0, kernel1 = 0;
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  // CPU times are read just outside the two counter readings, so the CPU span encloses the wall
  // span.
  Times(&user0, &kernel0);
  QueryPerformanceCounter(&start);
  const DWORD begin = GetTickCount();
  for (;;) {
    const DWORD spent = GetTickCount() - begin;
    if (spent >= ms) break;
    MsgWaitForMultipleObjectsEx(0, nullptr, ms - spent, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (!IsTimerWithCallback(message.message, static_cast<uintptr_t>(message.lParam))) {
        DispatchMessageW(&message);
      }
    }
  }
  QueryPerformanceCounter(&now);
  Times(&user1, &kernel1);
  result.seconds = static_cast<double>(now.QuadPart - start.QuadPart) /
                   static_cast<double>(frequency.QuadPart);
  result.user_ms = user1 - user0;
  result.kernel_ms = kernel1 - kernel0;
  // 15 ms of CPU in 10 s is 15 / (10 * 10) = 0.15 percent. Several busy threads can push it above
  // 100.
  if (result.seconds > 0)
    result.percent_of_core = (result.user_ms + result.kernel_ms) / (result.seconds * 10.0);
  return result;
}

}  // namespace orv
