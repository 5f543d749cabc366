// Test helper for clients under a flood of answers nobody asked for: what
// the flood must leave flat (this process's committed memory, the time one
// call takes; coarse figures for bounds in correctness tests, not
// benchmarks), and a client that keeps asking meanwhile.
#pragma once

#include <gtest/gtest.h>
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

// Runs `flood`, which returns once all its answers are sent and read, and
// expects it to leave things flat: committed memory grown by less than 8 MB,
// the median `call` at most ten times as slow as before (and 20 ms for the
// timer's grain), no call failed.
inline void ExpectMemoryAndCallTimesFlatAcross(const std::function<void()>& flood,
                                               const std::function<int()>& call) {
  int failures = 0;
  const double before_ms = MedianCallMs(call, 9, &failures);
  const size_t memory_before = CommittedBytes();
  flood();
  const long long grown =
      static_cast<long long>(CommittedBytes()) - static_cast<long long>(memory_before);
  EXPECT_LT(grown, 8ll << 20) << grown;
  const double after_ms = MedianCallMs(call, 9, &failures);
  EXPECT_LE(after_ms, 10 * before_ms + 20) << before_ms;
  EXPECT_EQ(failures, 0);
}

struct PollCounts {
  int calls = 0;
  int wrong = 0;   // succeeded with another result than the service holds
  int failed = 0;  // returned 0
};

// `call` every 5 ms for `ms`; it returns its result and sets `*right` when
// what it got is what the service holds.
inline PollCounts PollEvery5Ms(DWORD ms, const std::function<int(bool* right)>& call) {
  PollCounts counts;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    bool right = false;
    if (call(&right) != 1) {
      ++counts.failed;
    } else if (!right) {
      ++counts.wrong;
    }
    ++counts.calls;
    Sleep(5);
  }
  return counts;
}

}  // namespace orv
