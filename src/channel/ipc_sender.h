// CIPCChannelSenderT<Transport>: the sending end of a channel. It trims the
// payload's trailing zeros, scrambles and frames it (channel_frame.h) and
// hands the frame to the transport it derives from. It adds no state.
//
// What a sending transport must offer (static or non-static members; the
// template derives publicly from it and inherits its constructors, so members
// such as CSocketClient::Init stay callable on the sender):
//   bool SendDataByPort(const uint8_t* frame, uint32_t length, uint32_t port);
//   bool SendDataByPortSync(const uint8_t* frame, uint32_t length, uint32_t port);
// (a `const void*` frame parameter works as well). The frame is valid only
// during the call. The two differ in how the call may block; a transport for
// which they are the same implements both alike.
//
// Threads: runs on the calling thread; several threads may send at once as
// far as the transport allows it.
#pragma once

#include <cstdint>

#include "base/address_bits.h"
#include "channel/channel_frame.h"
#include "diag/tracer.h"

namespace orv {

template <class Transport>
class CIPCChannelSenderT : public Transport {
 public:
  using Transport::Transport;

  // The asynchronous flavour: Transport::SendDataByPort. False for a null
  // pointer, a zero length or a failed send.
  bool SendDataByPort(const void* data, uint32_t length, uint32_t port) {
    ORV_TRACE_SCOPE("CIPCChannelSenderT::SendDataByPort");
    if (data == nullptr || length == 0) {
      ORV_LOG(kTraceWarning, "[!IPC-CST-SDBY!] invalid data,%08x,%u",
              AddressBits(data), length);
      return false;
    }
    return _SendData(data, length, port, false);
  }

  // The synchronous flavour: Transport::SendDataByPortSync.
  bool SendDataByPortSync(const void* data, uint32_t length, uint32_t port) {
    ORV_TRACE_SCOPE("CIPCChannelSenderT::SendDataByPortSync");
    if (data == nullptr || length == 0) {
      ORV_LOG(kTraceWarning, "[!IPC-CST-SDBPS!] invalid data,%08x,%u",
              AddressBits(data), length);
      return false;
    }
    return _SendData(data, length, port, true);
  }

  // The synchronous flavour with the transport's own result type, for a
  // transport that offers `SendResult SendDataByPortSyncResult(...)` and
  // `SendResult::kRefused` (instantiated only where it is used). A refused
  // send logs what SendDataByPortSync logs.
  template <class T = Transport>
  typename T::SendResult SendDataByPortSyncResult(const void* data, uint32_t length,
                                                  uint32_t port) {
    ORV_TRACE_SCOPE("CIPCChannelSenderT::SendDataByPortSync");
    using Result = typename T::SendResult;
    if (data == nullptr || length == 0) {
      ORV_LOG(kTraceWarning, "[!IPC-CST-SDBPS!] invalid data,%08x,%u",
              AddressBits(data), length);
      return Result::kRefused;
    }
    return _SendFrame(data, length, port, Result::kRefused,
                      [this](const uint8_t* frame, uint32_t size, uint32_t to) {
                        return this->T::SendDataByPortSyncResult(frame, size, to);
                      });
  }

 private:
  bool _SendData(const void* data, uint32_t length, uint32_t port, bool sync) {
    return _SendFrame(data, length, port, false,
                      [this, sync](const uint8_t* frame, uint32_t size, uint32_t to) {
                        return sync ? this->Transport::SendDataByPortSync(frame, size, to)
                                    : this->Transport::SendDataByPort(frame, size, to);
                      });
  }

  // Frames the payload and hands the frame to `send`; `refused` is both what
  // a payload that cannot be framed gives and the result that is logged.
  template <class Result, class Send>
  Result _SendFrame(const void* data, uint32_t length, uint32_t port, Result refused, Send send) {
    ORV_TRACE_SCOPE("CIPCChannelSenderT::_SendData");
    ChannelBuffer frame;
    Result result = refused;
    if (ChannelFrame::Encode(static_cast<const uint8_t*>(data), length, port,
                             &frame)) {
      result = send(frame.Data(), frame.Size(), port);
    }
    if (result == refused) ORV_LOG(kTraceWarning, "[!IPC-CST-SD!] send failed\n");
    return result;
  }
};

}  // namespace orv
