#include "ppnet/port_peer_table.h"

#include <process.h>

#include "diag/tracer.h"
#include "transport/msgwnd/window_port.h"

namespace orv {

namespace {

class ExclusiveHold {
 public:
  explicit ExclusiveHold(SRWLOCK* lock) : lock_(lock) { AcquireSRWLockExclusive(lock_); }
  ~ExclusiveHold() { ReleaseSRWLockExclusive(lock_); }
  ExclusiveHold(const ExclusiveHold&) = delete;
  ExclusiveHold& operator=(const ExclusiveHold&) = delete;

 private:
  SRWLOCK* lock_;
};

bool HasEnded(HANDLE process) { return WaitForSingleObject(process, 0) == WAIT_OBJECT_0; }

}  // namespace

PortPeerTable::PortPeerTable() : stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

PortPeerTable::~PortPeerTable() { Clear(); }

bool PortPeerTable::IsHung(uint32_t port) {
  AcquireSRWLockShared(&lock_);
  bool hung = false;
  for (const Entry& entry : entries_) {
    if (entry.port == port) {
      hung = entry.hung;
      break;
    }
  }
  ReleaseSRWLockShared(&lock_);
  return hung;
}

void PortPeerTable::NoteResult(uint32_t port, CMessageWndSender::SendResult result) {
  using Result = CMessageWndSender::SendResult;
  if (result == Result::kRefused) return;
  const bool timed_out = result == Result::kTimedOut;
  // The steady case, a port that took the frame and is not marked, needs
  // only the shared lock.
  if (!timed_out && !IsHung(port)) return;
  ExclusiveHold hold(&lock_);
  Entry* entry = _Find(port, timed_out);
  if (entry == nullptr) return;
  entry->hung = timed_out;
  if (timed_out) _StartProbe();
}

HANDLE PortPeerTable::ProcessOf(uint32_t port) {
  AcquireSRWLockShared(&lock_);
  HANDLE known = nullptr;
  for (const Entry& entry : entries_) {
    if (entry.port == port) {
      known = entry.process.Get();
      break;
    }
  }
  ReleaseSRWLockShared(&lock_);
  if (known != nullptr) return known;

  DWORD process_id = 0;
  if (!IsWindowPortSendable(port) ||
      GetWindowThreadProcessId(WindowFromPort(port), &process_id) == 0 || process_id == 0) {
    return nullptr;
  }
  HANDLE opened = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id);
  if (opened == nullptr) return nullptr;
  ExclusiveHold hold(&lock_);
  Entry* entry = _Find(port, true);
  if (entry == nullptr) {
    CloseHandle(opened);
    return nullptr;
  }
  // Another thread may have opened it meanwhile: one handle per port.
  if (entry->process.Valid()) {
    CloseHandle(opened);
    return entry->process.Get();
  }
  entry->process.Reset(opened);
  return opened;
}

void PortPeerTable::Forget(HANDLE process) {
  if (process == nullptr) return;
  ExclusiveHold hold(&lock_);
  for (Entry& entry : entries_) {
    if (entry.process.Get() == process) entry.Free();
  }
}

void PortPeerTable::Clear() {
  ScopedHandle thread;
  {
    ExclusiveHold hold(&lock_);
    thread.Reset(thread_.Release());
    if (thread.Valid() && stop_.Valid()) SetEvent(stop_.Get());
  }
  // Outside the lock: the probe thread takes it to end.
  if (thread.Valid()) WaitForSingleObject(thread.Get(), INFINITE);
  ExclusiveHold hold(&lock_);
  probe_running_ = false;
  if (stop_.Valid()) ResetEvent(stop_.Get());
  for (Entry& entry : entries_) entry.Free();
}

PortPeerTable::Entry* PortPeerTable::_Find(uint32_t port, bool make) {
  Entry* free_entry = nullptr;
  for (Entry& entry : entries_) {
    if (entry.port == port) return &entry;
    if (entry.port == 0 && free_entry == nullptr) free_entry = &entry;
  }
  if (!make || port == 0) return nullptr;
  if (free_entry == nullptr) {
    // Full: an entry whose process has ended is of no use to anyone.
    for (Entry& entry : entries_) {
      if (!entry.hung && entry.process.Valid() && HasEnded(entry.process.Get())) {
        entry.Free();
        free_entry = &entry;
        break;
      }
    }
  }
  if (free_entry == nullptr) return nullptr;
  free_entry->port = port;
  return free_entry;
}

void PortPeerTable::_StartProbe() {
  if (probe_running_ || !stop_.Valid()) return;
  // A thread that found nothing left to probe has cleared the flag under
  // this lock and does nothing more: waiting for it here is short.
  if (thread_.Valid()) WaitForSingleObject(thread_.Get(), INFINITE);
  thread_.Reset();
  const uintptr_t thread = _beginthreadex(nullptr, 0, &PortPeerTable::ProbeMain, this, 0, nullptr);
  if (thread == 0) {
    ORV_TRACE_NAME("PortPeerTable::_StartProbe");
    ORV_LOG(kTraceWarning, "[!PP-PPT-SP!] probe thread not started,%u",
            static_cast<unsigned>(GetLastError()));
    return;
  }
  thread_.Reset(reinterpret_cast<HANDLE>(thread));
  probe_running_ = true;
}

unsigned __stdcall PortPeerTable::ProbeMain(void* self) {
  static_cast<PortPeerTable*>(self)->_Probe();
  return 0;
}

// Probe thread.
void PortPeerTable::_Probe() {
  while (WaitForSingleObject(stop_.Get(), kProbeIntervalMs) == WAIT_TIMEOUT) {
    uint32_t ports[kCapacity];
    uint32_t count = 0;
    AcquireSRWLockShared(&lock_);
    for (const Entry& entry : entries_) {
      if (entry.hung) ports[count++] = entry.port;
    }
    ReleaseSRWLockShared(&lock_);
    for (uint32_t i = 0; i < count; ++i) {
      // A port that names no window any more is refused by every send at
      // once: nothing to wait for either.
      const CMessageWndSender::SendResult answer =
          CMessageWndSender::Probe(ports[i], kProbeTimeoutMs);
      if (answer == CMessageWndSender::SendResult::kTimedOut) continue;
      ExclusiveHold hold(&lock_);
      Entry* entry = _Find(ports[i], false);
      if (entry != nullptr) entry->hung = false;
    }
    ExclusiveHold hold(&lock_);
    bool any = false;
    for (const Entry& entry : entries_) any = any || entry.hung;
    if (!any) {
      probe_running_ = false;
      return;
    }
  }
}

}  // namespace orv
