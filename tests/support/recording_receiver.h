// Test support: a channel receiver over the in-memory transport that records
// every callback. Platform-free.
#pragma once

#include <cstdint>
#include <vector>

#include "channel/ipc_receiver.h"
#include "support/memory_transport.h"

namespace orv {

class RecordingReceiver : public CIPCChannelReceiverT<MemoryReceiveTransport> {
 public:
  using CIPCChannelReceiverT<MemoryReceiveTransport>::CIPCChannelReceiverT;

  struct Data {
    std::vector<uint8_t> bytes;
    uint32_t port;
  };

  // All three run on the thread that delivers (the test's).
  int OnTimer(uint32_t timer_id) override {
    timers.push_back(timer_id);
    return 1;
  }
  int OnReciveData(const uint8_t* data, uint32_t length,
                   uint32_t port) override {
    received.push_back({std::vector<uint8_t>(data, data + length), port});
    return 1;
  }
  int OnRequest(const uint8_t* data, uint32_t length) override {
    requests.push_back(std::vector<uint8_t>(data, data + length));
    return request_result;
  }

  std::vector<uint32_t> timers;
  std::vector<Data> received;
  std::vector<std::vector<uint8_t>> requests;
  int request_result = 7;
};

}  // namespace orv
