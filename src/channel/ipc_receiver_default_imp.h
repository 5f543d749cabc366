// Receivers whose three callbacks only log; concrete receivers derive from
// them and override what they handle.
//
// CIPCReceiverDefaultImp is the window-message network's one, over
// CMessageWndReceiver (transport/msgwnd). The transport is only named here, so
// this header needs no Win32; include the transport's header before deriving
// from CIPCReceiverDefaultImp. The template form serves any transport.
#pragma once

#include <cstdint>

#include "channel/ipc_receiver.h"
#include "diag/tracer.h"

namespace orv {

template <class Transport>
class CIPCReceiverDefaultImpT : public CIPCChannelReceiverT<Transport> {
 public:
  using CIPCChannelReceiverT<Transport>::CIPCChannelReceiverT;

  // Receive thread.
  int OnTimer(uint32_t timer_id) override {
    ORV_TRACE_SCOPE("CIPCReceiverDefaultImp::OnTimer");
    ORV_LOG(kTraceError, "[!IPC-RDI-OT!] Not Impl,TimerId = %u.\n", timer_id);
    return 1;
  }

  // Receive thread.
  int OnReciveData(const uint8_t* data, uint32_t length,
                   uint32_t port) override {
    ORV_TRACE_SCOPE("CIPCReceiverDefaultImp::OnReciveData");
    ORV_LOG(kTraceError, "[!IPC-RDI-ORD!] Not Impl.\n");
    return 1;
  }

  // Receive thread.
  int OnRequest(const uint8_t* data, uint32_t length) override {
    ORV_TRACE_SCOPE("CIPCReceiverDefaultImp::OnRequest");
    ORV_LOG(kTraceError, "[!IPC-RDI-OR!] Not Impl.\n");
    return 0;
  }
};

class CMessageWndReceiver;
using CIPCReceiverDefaultImp = CIPCReceiverDefaultImpT<CMessageWndReceiver>;

}  // namespace orv
