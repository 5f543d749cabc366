// Test support: a client node of module 0x20001 in "GROUPQUICK200" that sends
// requests to the state service and keeps every message it receives.
// Test-only.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "message/command_table.h"
#include "message/wire_fields.h"
#include "ppnet/proc_node.h"
#include "support/inbox.h"

namespace orv {

class TestClientNode : public CProcNode {
 public:
  using Bytes = std::vector<uint8_t>;
  static constexpr uint32_t kModule = 0x20001;

  ~TestClientNode() override { Stop(); }

  bool Join(const char* group = "GROUPQUICK200", uint32_t module = kModule) {
    const NodeStartOptions options = {2, 5, 100, 500, 1000};
    return Start(group, module, &options);
  }

  // Receiver thread.
  void OnReceiveMessage(const uint8_t* data, uint32_t length) override {
    received_.Add(Bytes(data, data + length));
  }

  // Sends a request of `command` whose payload `fill` sets; its sequence number.
  template <uint32_t command, class Fill>
  uint32_t Send(Fill fill) {
    typename CommandTraits<command>::Request request;
    fill(request.GetPayload());
    if (!SendMessageTo(&request, 0, 0x10001, "GROUPQUICK200")) return 0;
    return request.GetSequence();
  }
  template <uint32_t command>
  uint32_t Send() {
    return Send<command>([](auto&) {});
  }

  // Waits until at least `count` messages came in, up to `wait_ms`.
  bool WaitCount(size_t count, uint32_t wait_ms) {
    return received_.WaitCount(count, std::chrono::milliseconds(wait_ms));
  }

  // Takes every message received so far.
  std::vector<Bytes> Take() { return received_.Take(); }

  // Waits for the one answer to `sequence` under `command`, decoded; the
  // messages received meanwhile are taken.
  template <uint32_t command>
  bool Await(uint32_t sequence, typename CommandTraits<command>::Response* answer,
             uint32_t wait_ms = 5000) {
    if (!WaitCount(1, wait_ms)) return false;
    for (const Bytes& bytes : Take()) {
      if (bytes.size() >= 16 && LoadU32(bytes.data() + 8) == command &&
          LoadU32(bytes.data() + 12) == sequence)
        return answer->Decode(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    return false;
  }

 private:
  Inbox<Bytes> received_;
};

}  // namespace orv
