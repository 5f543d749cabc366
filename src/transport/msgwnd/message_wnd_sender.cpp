/*
 * Delivers a frame by sending WM_COPYDATA to the window that a port number stands for. Both public
 * methods go through Send, which checks the arguments, sends with a time limit and turns the
 * outcome into a bool; they differ in log tags and in how the thread waits.
 */
#include "transport/msgwnd/message_wnd_sender.h"

#include <windows.h>


#include "base/address_bits.h"
#include "diag/tracer.h"
#include "transport/msgwnd/window_port.h"

namespace orv {

namespace {

// The steps shared by both flavours; the tags differ.
bool Send(const char* orv_trace_function, bool sync, const void* frame, uint32_t length,
          uint32_t port) {
  HWND window = WindowFromPort(port);
  // Port 0 turns into a null window and is refused here, before anything is sent.
  if (frame == nullptr || length == 0 || window == nullptr || !IsWindow(window)) {
    ORV_LOG(kTraceWarning, sync ? "[!IPC-MWS-SDBPS!] %08x,%u,%08x" : "[!IPC-MWS-SDBP!] %08x,%u,%08x",
            AddressBits(frame), length, port);
    return false;
  }
  ORV_LOG(kTraceDebug,
          sync ? "[!IPC-MWS-SDBPS!] len = %u,dest = %08x\n" : "[!IPC-MWS-SDBP!] len = %u,dest = %08x\n",
          length, port);
  COPYDATASTRUCT record;
  record.dwData = 0;
  record.cbData = length;
  record.lpData = const_cast<void*>(frame);
  DWORD_PTR answer = 0;
  // With SMTO_NORMAL, two receiver threads sending to each other can each serve the other's frame;
  // with SMTO_BLOCK both would sit until the time-out.
  LRESULT sent = SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record),
                                     sync ? SMTO_BLOCK : SMTO_NORMAL, CMessageWndSender::kTimeoutMs, &answer);
  // Fetched before the next log call, which could overwrite the thread's last error.
  DWORD code = sent ? 0 : GetLastError();
  ORV_LOG(kTraceDebug, "len = %u,dest = %08x", length, port);
  // True means the window procedure returned; its answer is not examined.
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
