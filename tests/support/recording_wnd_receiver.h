// Test support: window-message receivers in the test process that record what
// reaches them, so a test thread can wait for it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "channel/ipc_receiver.h"
#include "channel/message_receive_data.h"
#include "channel/message_timer.h"
#include "support/inbox.h"
#include "transport/msgwnd/message_wnd_receiver.h"

namespace orv {

// The transport alone: every event it hands on.
class RawRecorder : public CMessageWndReceiver {
 public:
  struct Event {
    uint32_t id;
    uint32_t timer_id;           // MessageTimer
    std::vector<uint8_t> bytes;  // MessageReceiveData
    uint32_t port;
  };
  ~RawRecorder() override { Stop(); }

  // Receiver thread.
  int OnReceiveMessage(MessageBase* event) override {
    Event item = {event->EventId(), 0, {}, 0};
    if (auto* timer = dynamic_cast<MessageTimer*>(event)) item.timer_id = timer->TimerId();
    if (auto* data = dynamic_cast<MessageReceiveData*>(event)) {
      item.bytes.assign(data->Data(), data->Data() + data->Length());
      item.port = data->Port();
    }
    delete event;
    if (busy_ms) Sleep(busy_ms);
    inbox.Add(std::move(item));
    return answer;
  }

  Inbox<Event> inbox;
  int answer = 5;
  DWORD busy_ms = 0;  // how long each event keeps the receiver thread
};

// The channel receiver over the window transport: descrambled payloads.
class ChannelRecorder : public CIPCChannelReceiverT<CMessageWndReceiver> {
 public:
  struct Data {
    std::vector<uint8_t> bytes;
    uint32_t port;
  };
  ~ChannelRecorder() override { Stop(); }

  // All three run on the receiver thread.
  int OnTimer(uint32_t timer_id) override {
    timers.Add(timer_id);
    return 1;
  }
  int OnReciveData(const uint8_t* data, uint32_t length, uint32_t port) override {
    received.Add({std::vector<uint8_t>(data, data + length), port});
    return 1;
  }
  int OnRequest(const uint8_t* data, uint32_t length) override {
    requests.Add(std::vector<uint8_t>(data, data + length));
    return 9;
  }

  Inbox<uint32_t> timers;
  Inbox<Data> received;
  Inbox<std::vector<uint8_t>> requests;
};

}  // namespace orv
