// CIPCChannelReceiverT<Transport>: the receiving end of a channel. It derives
// from a receiving transport, takes every event the transport produces,
// turns received frames back into their plain payload and hands the results
// to three callbacks that a concrete receiver implements.
//
// What a receiving transport must offer:
//   * a virtual hook   virtual int OnReceiveMessage(MessageBase* event);
//     which it calls on its receive thread, one event at a time, for every
//     event (MessageTimer, MessageReceiveData, MessageRequestData, ...). The
//     event is a heap object (new) whose ownership passes with the call; the
//     hook's result is the transport's reply where it has one (the window
//     procedure's result, for instance).
//   * constructors: the template inherits them (using Transport::Transport).
//   * a received frame arrives as a MessageReceiveData built from the bytes
//     as received (kept up to 15000) and the LOCAL port they arrived on.
// Nothing else is required; the transport's own operations (Start, Stop,
// timers, listen ports, posting events) stay its own business.
//
// Threads: OnReceiveMessage and the three callbacks run on the transport's
// receive thread only, one event at a time; nothing here takes a lock.
#pragma once

#include <cstdint>
#include <memory>

#include "channel/channel_frame.h"
#include "channel/message_base.h"
#include "channel/message_data_base.h"
#include "channel/message_receive_data.h"
#include "channel/message_request_data.h"
#include "channel/message_timer.h"
#include "diag/tracer.h"

namespace orv {

template <class Transport>
class CIPCChannelReceiverT : public Transport {
 public:
  using Transport::Transport;

  // Receive thread. Owns `event` and deletes it, whatever its id. Returns
  // OnRequest's result for a request event, otherwise 0.
  int OnReceiveMessage(MessageBase* event) override {
    ORV_TRACE_SCOPE("CIPCChannelReceiverT::OnReceiveMessage");
    std::unique_ptr<MessageBase> owned(event);
    if (!owned) return 0;
    const uint32_t id = owned->EventId();
    if (id == MessageTimer::kEventId) {
      if (auto* timer = dynamic_cast<MessageTimer*>(owned.get())) {
        _OnMessageTimer(*timer);
        return 0;
      }
    } else if (id == MessageReceiveData::kEventId) {
      if (auto* data = dynamic_cast<MessageReceiveData*>(owned.get())) {
        _OnMessageReceiveData(*data);
        return 0;
      }
    } else if (id == MessageRequestData::kEventId) {
      if (auto* request = dynamic_cast<MessageDataBase*>(owned.get())) {
        return _OnMessageRequest(*request);
      }
    }
    ORV_LOG(kTraceError, "[!IPC-CRT-ORM!] Unknown ID = %u\n", id);
    return 0;
  }

  virtual ~CIPCChannelReceiverT() {}

  // Receive thread: a timer of this receiver expired.
  virtual int OnTimer(uint32_t timer_id) = 0;
  // Receive thread: one descrambled payload of `length` bytes that arrived on
  // the local `port`. The bytes are valid only during the call; copy to keep.
  virtual int OnReciveData(const uint8_t* data, uint32_t length,
                           uint32_t port) = 0;
  // Receive thread: a request that this process posted to its own receiver.
  virtual int OnRequest(const uint8_t* data, uint32_t length) = 0;

 private:
  int _OnMessageTimer(const MessageTimer& timer) {
    return OnTimer(timer.TimerId());
  }

  int _OnMessageReceiveData(const MessageReceiveData& event) {
    ORV_TRACE_SCOPE("CIPCChannelReceiverT::_OnMessageReceiveData");
    ChannelBuffer payload;
    if (!ChannelFrame::Decode(event, &payload)) {
      return 0;
    }
    return OnReciveData(payload.Data(), payload.Size(), event.Port());
  }

  int _OnMessageRequest(const MessageDataBase& request) {
    return OnRequest(request.Data(), request.Length());
  }
};

}  // namespace orv
