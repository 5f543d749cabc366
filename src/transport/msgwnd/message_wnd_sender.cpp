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
bool Send(const char* orv_trace_function, bool sync, const void* frame, uint32_t length,
          uint32_t port) {
  const char* refused = sync ? "[!IPC-MWS-SDBPS!] %08x,%u,%08x" : "[!IPC-MWS-SDBP!] %08x,%u,%08x";
  // A port is read from shared memory that any process can write: one that
  // would make the send a broadcast to every window is never sent to.
  if (frame == nullptr || length == 0 || !IsWindowPortSendable(port)) {
    ORV_LOG(kTraceWarning, refused, AddressBits(frame), length, port);
    return false;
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
    return false;
  }
  ORV_LOG(kTraceDebug,
          sync ? "[!IPC-MWS-SDBPS!] len = %u,dest = %08x\n" : "[!IPC-MWS-SDBP!] len = %u,dest = %08x\n",
          length, port);
  ORV_LOG(kTraceDebug, "len = %u,dest = %08x", length, port);
  if (sent) return true;
  ORV_LOG(kTraceWarning, "[!IPC-MWS-SDBP!] SendMessage Failed,code = %u", (unsigned)code);
  // A receiver that is slow to answer still gets the frame.
  return code == ERROR_TIMEOUT;
}

}  // namespace

bool CMessageWndSender::SendDataByPort(const void* frame, uint32_t length, uint32_t port) {
  ORV_TRACE_SCOPE("CMessageWndSender::SendDataByPort");
  return Send(orv_trace_function, false, frame, length, port);
}

bool CMessageWndSender::SendDataByPortSync(const void* frame, uint32_t length, uint32_t port) {
  ORV_TRACE_SCOPE("CMessageWndSender::SendDataByPortSync");
  return Send(orv_trace_function, true, frame, length, port);
}

}  // namespace orv
