// PortPeerTable: what a process node keeps about the window ports it sends
// to, so that a request to a service that is gone or hung costs its caller no
// wait it can be spared:
//   - the process behind a port (GetWindowThreadProcessId, then OpenProcess
//     with SYNCHRONIZE), opened on the first send that asks for it and kept:
//     a caller's wait can also end when that process ends, and a steady call
//     asks the system nothing more;
//   - whether the last send to a port timed out (its receiver serves no
//     messages: suspended, hung, or busy past the send's time-out). A
//     not-awaited send then skips that port until it answers again; the
//     table's probe thread asks each such port at most every 500 ms with an
//     empty message (WM_NULL), so no caller pays for the question.
//
// Threads: any thread (SendData runs on several at once). One slim
// reader/writer lock guards the entries; it is never held across a send or a
// wait. The probe thread runs only while some port is marked; Clear and the
// destructor end it.
// Ownership: the table owns the process handles. A handle it hands out stays
// valid until Clear or the table's end; only an entry whose process has ended
// is dropped earlier, when a new port finds all kCapacity entries in use.
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/scoped_handle.h"
#include "transport/msgwnd/message_wnd_sender.h"

namespace orv {

class PortPeerTable {
 public:
  // A node's requests go to the service's nodes: a handful of ports.
  static constexpr uint32_t kCapacity = 32;
  // How often the probe thread asks a port whose send timed out, and how
  // long it waits for each answer.
  static constexpr DWORD kProbeIntervalMs = 500;
  static constexpr DWORD kProbeTimeoutMs = 500;

  PortPeerTable();
  ~PortPeerTable();
  PortPeerTable(const PortPeerTable&) = delete;
  PortPeerTable& operator=(const PortPeerTable&) = delete;

  // True while the last send to `port` timed out and no probe has found its
  // receiver answering since.
  bool IsHung(uint32_t port);
  // Records one send's result: a time-out marks the port (and starts the
  // probe thread), a taken frame clears the mark.
  void NoteResult(uint32_t port, CMessageWndSender::SendResult result);
  // The process behind `port`, opened once and kept (SYNCHRONIZE and PROCESS_QUERY_LIMITED_INFORMATION); null
  // when the port names no window, the process cannot be opened or the table
  // has no room. Not owned by the caller.
  HANDLE ProcessOf(uint32_t port);
  // Drops the entry whose process handle is `process` (a caller that saw it
  // end), so that a window port of the same value is opened afresh.
  void Forget(HANDLE process);
  // Ends the probe thread and closes every handle (the node stops).
  void Clear();

 private:
  struct Entry {
    uint32_t port = 0;  // 0: a free entry
    ScopedHandle process;
    bool hung = false;

    void Free() {
      port = 0;
      process.Reset();
      hung = false;
    }
  };

  // Under the exclusive lock: the entry of `port`, made when `make` and
  // there is room (an entry of an ended process is reused); else null.
  Entry* _Find(uint32_t port, bool make);
  // Under the exclusive lock.
  void _StartProbe();
  static unsigned __stdcall ProbeMain(void* self);
  void _Probe();

  SRWLOCK lock_ = SRWLOCK_INIT;
  Entry entries_[kCapacity];
  ScopedHandle stop_;    // manual-reset; set by Clear
  ScopedHandle thread_;  // the probe thread, also once it has ended
  bool probe_running_ = false;
};

}  // namespace orv
