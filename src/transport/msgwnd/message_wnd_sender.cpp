#include "transport/msgwnd/message_wnd_sender.h"

#include <windows.h>

#include "base/address_bits.h"
#include "diag/tracer.h"
#include "transport/msgwnd/window_port.h"

namespace orv {

namespace {

// The steps shared by both flavours; the tags differ. No look at the window
// first: the send itself reports a handle that names no window, with the same
// line and result as a refusal before sending, and saves the system a round
// trip. The Debug lines come after the send, so that a refused port logs
// nothing else either.
using SendResult = CMessageWndSender::SendResult;

SendResult Send(const char* orv_trace_function, bool sync, const void* frame, uint32_t length,
                uint32_t port) {
  const char* refused = sync ? "[!IPC-MWS-SDBPS!] %08x,%u,%08x" : "[!IPC-MWS-SDBP!] %08x,%u,%08x";
  // A port is read from shared memory that any process can write: one that
  // would make the send a broadcast to every window is never sent to.
  if (frame == nullptr || length == 0 || !IsWindowPortSendable(port)) {
    ORV_LOG(kTraceWarning, refused, AddressBits(frame), length, port);
    return SendResult::kRefused;
  }
  COPYDATASTRUCT record;
  record.dwData = 0;
  record.cbData = length;
  record.lpData = const_cast<void*>(frame);
  DWORD_PTR answer = 0;
  const LRESULT sent =
      SendMessageTimeoutW(WindowFromPort(port), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record),
                          sync ? SMTO_BLOCK : SMTO_NORMAL, CMessageWndSender::kTimeoutMs, &answer);
  const DWORD code = sent ? 0 : GetLastError();
  if (code == ERROR_INVALID_WINDOW_HANDLE) {
    ORV_LOG(kTraceWarning, refused, AddressBits(frame), length, port);
    return SendResult::kRefused;
  }
  ORV_LOG(kTraceDebug,
          sync ? "[!IPC-MWS-SDBPS!] len = %u,dest = %08x\n" : "[!IPC-MWS-SDBP!] len = %u,dest = %08x\n",
          length, port);
  ORV_LOG(kTraceDebug, "len = %u,dest = %08x", length, port);
  if (sent) return SendResult::kTaken;
  ORV_LOG(kTraceWarning, "[!IPC-MWS-SDBP!] SendMessage Failed,code = %u", (unsigned)code);
  // A receiver that is slow to answer still gets the frame.
  return code == ERROR_TIMEOUT ? SendResult::kTimedOut : SendResult::kRefused;
}

}  // namespace

bool CMessageWndSender::SendDataByPort(const void* frame, uint32_t length, uint32_t port) {
  ORV_TRACE_SCOPE("CMessageWndSender::SendDataByPort");
  return Send(orv_trace_function, false, frame, length, port) != SendResult::kRefused;
}

bool CMessageWndSender::SendDataByPortSync(const void* frame, uint32_t length, uint32_t port) {
  ORV_TRACE_SCOPE("CMessageWndSender::SendDataByPortSync");
  return Send(orv_trace_function, true, frame, length, port) != SendResult::kRefused;
}

CMessageWndSender::SendResult CMessageWndSender::SendDataByPortSyncResult(const void* frame,
                                                                          uint32_t length,
                                                                          uint32_t port) {
  // The lines are SendDataByPortSync's.
  ORV_TRACE_SCOPE("CMessageWndSender::SendDataByPortSync");
  return Send(orv_trace_function, true, frame, length, port);
}

CMessageWndSender::SendResult CMessageWndSender::Probe(uint32_t port, uint32_t timeout_ms) {
  if (!IsWindowPortSendable(port)) return SendResult::kRefused;
  DWORD_PTR answer = 0;
  if (SendMessageTimeoutW(WindowFromPort(port), WM_NULL, 0, 0, SMTO_BLOCK, timeout_ms, &answer)) {
    return SendResult::kTaken;
  }
  return GetLastError() == ERROR_INVALID_WINDOW_HANDLE ? SendResult::kRefused
                                                       : SendResult::kTimedOut;
}

}  // namespace orv
