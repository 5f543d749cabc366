/*
 * Logs an error for each of the three channel callbacks and does no other work: the timer id is
 * printed, the data arguments are ignored. The timer and data callbacks return 1, the request
 * callback 0.
 */
#include "csnet/web_receiver_default_imp.h"

#include "diag/tracer.h"

namespace orv {

int CWebReceiverDefaultImp::OnTimer(uint32_t timer_id) {
  ORV_TRACE_SCOPE("CWebReceiverDefaultImp::OnTimer");
  ORV_LOG(kTraceError, "[!IPC-WRDI-OT!] Not Impl,TimerId = %u.\n", timer_id);
  return 1;
}

int CWebReceiverDefaultImp::OnReciveData(const uint8_t* data, uint32_t length, uint32_t port) {
  ORV_TRACE_SCOPE("CWebReceiverDefaultImp::OnReciveData");
  ORV_LOG(kTraceError, "[!IPC-WRDI-ORD!] Not Impl.\n");
  return 1;
}

int CWebReceiverDefaultImp::OnRequest(const uint8_t* data, uint32_t length) {
  ORV_TRACE_SCOPE("CWebReceiverDefaultImp::OnRequest");
  ORV_LOG(kTraceError, "[!IPC-WRDI-OR!] Not Impl.\n");
  return 0;
}

}  // namespace orv
