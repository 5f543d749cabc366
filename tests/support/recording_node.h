// Test support for the client node: a node that records what reaches it, and
// a tracer-message match with one address left open. Test-only.
#pragma once

#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "csnet/receiver_proc_node.h"
#include "support/trace_capture.h"

namespace orv {

class RecordingNode : public IReceiverProcNode {
 public:
  // Service thread.
  void OnReceiveMessage(const uint8_t* data, uint32_t length) override {
    std::lock_guard<std::mutex> guard(lock_);
    messages_.emplace_back(data, data + length);
    changed_.notify_all();
  }

  // The messages once there are `count` of them, or after 10 s.
  std::vector<std::vector<uint8_t>> WaitFor(size_t count) {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait_for(guard, std::chrono::seconds(10), [&] { return messages_.size() >= count; });
    return messages_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::vector<uint8_t>> messages_;
};

// True when some message equals `before` + eight hex digits + `after`.
inline bool HasWithAnyAddress(const TraceCapture& cap, const std::string& before,
                              const std::string& after) {
  for (const std::string& message : cap.Messages()) {
    if (message.size() != before.size() + 8 + after.size()) continue;
    if (message.compare(0, before.size(), before) != 0) continue;
    if (message.compare(before.size() + 8, after.size(), after) != 0) continue;
    bool hex = true;
    for (size_t i = before.size(); i < before.size() + 8; ++i)
      hex = hex && std::isxdigit(static_cast<unsigned char>(message[i]));
    if (hex) return true;
  }
  return false;
}

}  // namespace orv
