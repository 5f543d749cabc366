// Test support for the client node: a receiving node that records what
// reaches it. Test-only.
#pragma once

#include <cstdint>
#include <vector>

#include "csnet/receiver_proc_node.h"
#include "support/inbox.h"

namespace orv {

class RecordingNode : public IReceiverProcNode {
 public:
  // Service thread.
  void OnReceiveMessage(const uint8_t* data, uint32_t length) override {
    messages_.Add(std::vector<uint8_t>(data, data + length));
  }

  // The messages once there are `count` of them, or after 10 s.
  std::vector<std::vector<uint8_t>> WaitFor(size_t count) { return messages_.WaitFor(count); }

 private:
  Inbox<std::vector<uint8_t>> messages_;
};

}  // namespace orv
