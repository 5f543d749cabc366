// What a caller of a process node's send (CProcNode::SendMessageTo) says and
// learns beyond its result: whether an answer is awaited, and the processes
// behind the ports that took the frame, for a wait that is to end also when
// the process that should answer ends.
#pragma once

#include <windows.h>

#include <cstdint>

namespace orv {

// kAwaited: every target port is sent to, each send waits its full time-out
// (500 ms) for a receiver that is slow to take the frame. kNotAwaited: a port
// whose last send timed out and that has not answered since is skipped (the
// send to it fails at once), so that a hung receiver costs a caller that
// waits for nothing one time-out, not one per call.
enum class SendMode { kAwaited, kNotAwaited };

// The processes behind the ports that took the frame, in the order sent,
// each once. The handles (SYNCHRONIZE, PROCESS_QUERY_LIMITED_INFORMATION) belong to the node: they stay valid
// while the node is not stopped (see ppnet/port_peer_table.h). A send to more
// ports than kMax lists the first kMax processes.
struct SentToProcesses {
  static constexpr uint32_t kMax = 8;
  uint32_t count = 0;
  HANDLE processes[kMax] = {};

  void Add(HANDLE process) {
    if (process == nullptr || count == kMax) return;
    for (uint32_t i = 0; i < count; ++i) {
      if (processes[i] == process) return;
    }
    processes[count++] = process;
  }
};

}  // namespace orv
