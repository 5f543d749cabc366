#include "torture_board.h"

#include "registry/client_server_data_manager.h"

namespace orv {

namespace torture {

const char* KindName(LONG kind) {
  switch (kind) {
    case kEventOnly: return "event-only peers";
    case kHolder: return "holders of ours (killed)";
    case kWaiterKilled: return "waiters of ours (killed waiting)";
    case kWaiterSuspended: return "waiters of ours (suspended)";
  }
  return "?";
}

bool BoardMapping::Create(const std::string& name) {
  mapping_.Reset(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                    sizeof(Board), name.c_str()));
  // An existing segment of that name is refused, because its counters and slots might not be zero.
  if (!mapping_ || GetLastError() == ERROR_ALREADY_EXISTS) return false;
  return Map();
}

bool BoardMapping::Open(const std::string& name) {
  mapping_.Reset(OpenFileMappingA(FILE_MAP_WRITE, FALSE, name.c_str()));
  return mapping_ && Map();
}

bool BoardMapping::Map() {
  void* view = MapViewOfFile(mapping_.Get(), FILE_MAP_WRITE, 0, 0, sizeof(Board));
  view_.Reset(view, sizeof(Board), true);
  return view != nullptr;
}

std::string GroupName(DWORD parent_pid) {
  std::string group = "ORVTORTURE-" + std::to_string(parent_pid) + "-";
  // Always pads, never cuts: the prefix, at most ten digits and the dash make 22 characters at
  // most.
  group.resize(60, 'G');  // with "@" and the 173-character suffix: 234 characters
  return group;
}

std::string EventName(const std::string& group) {
  return group + "@" + CClientServerDataManager::kLockSuffix;
}

std::string BoardName(const std::string& group) { return group + "-BOARD"; }

LONG64 Now() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

LONG64 TicksPerSecond() {
  static const LONG64 frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  return frequency;
}

// Multiplies first to keep the fraction: 50 microseconds at 10,000,000 ticks per second give 500
// ticks.
LONG64 Ticks(LONG64 microseconds) { return microseconds * TicksPerSecond() / 1000000; }

double Milliseconds(LONG64 ticks) {
  return static_cast<double>(ticks) * 1000.0 / static_cast<double>(TicksPerSecond());
}

void SpinUntil(LONG64 deadline) {
  while (Now() < deadline) YieldProcessor();
}

}  // namespace torture

}  // namespace orv
