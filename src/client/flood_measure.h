// Test helper: what a flood of answers nobody claims must leave flat, this
// process's committed memory and the time one call takes. Coarse figures for
// bounds in correctness tests, not benchmarks.
#pragma once

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace orv {

// The memory this process has committed (private bytes), in bytes.
inline size_t CommittedBytes() {
  PROCESS_MEMORY_COUNTERS counters = {};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return counters.PagefileUsage;
}

// The median duration of `runs` calls in ms; `failures` counts the calls that
// returned 0.
inline double MedianCallMs(const std::function<int()>& call, int runs, int* failures) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    if (call() == 0) ++*failures;
    QueryPerformanceCounter(&end);
    ms.push_back(1000.0 * static_cast<double>(end.QuadPart - start.QuadPart) /
                 static_cast<double>(frequency.QuadPart));
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace orv
