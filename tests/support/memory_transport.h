// In-memory transports for tests and fuzz targets of the channel templates:
// no thread, no window; the caller's thread plays the receive thread.
#pragma once

#include <cstdint>
#include <vector>

#include "channel/message_base.h"
#include "channel/message_receive_data.h"

namespace orv {

// Receiving side: the hook the receiver template overrides, and Deliver, which
// turns received bytes into a MessageReceiveData as a real transport does.
class MemoryReceiveTransport {
 public:
  explicit MemoryReceiveTransport(uint32_t port = 0x1234) : port_(port) {}
  virtual ~MemoryReceiveTransport() = default;

  // Runs on the thread that calls Deliver/Dispatch; owns `event`.
  virtual int OnReceiveMessage(MessageBase* event) {
    delete event;
    return 0;
  }

  int Deliver(const std::vector<uint8_t>& frame) {
    return OnReceiveMessage(
        new MessageReceiveData(port_, frame.data(), static_cast<uint32_t>(frame.size())));
  }
  int Dispatch(MessageBase* event) { return OnReceiveMessage(event); }
  uint32_t Port() const { return port_; }

 private:
  uint32_t port_;
};

// Sending side: records each frame with its port and flavour.
class MemorySendTransport {
 public:
  struct Sent {
    std::vector<uint8_t> frame;
    uint32_t port;
    bool sync;
  };

  bool SendDataByPort(const uint8_t* frame, uint32_t length, uint32_t port) {
    sent.push_back({std::vector<uint8_t>(frame, frame + length), port, false});
    return result;
  }
  bool SendDataByPortSync(const uint8_t* frame, uint32_t length, uint32_t port) {
    sent.push_back({std::vector<uint8_t>(frame, frame + length), port, true});
    return result;
  }

  std::vector<Sent> sent;
  bool result = true;  // what the "transport" reports
};

}  // namespace orv
