// Heartbeats between a protege and its protector, as the light responder sees
// them: each one sent and received is logged, received ones are counted, and
// the protect timer asks for a judgement of its proteges. Free of <windows.h>.
//
// Threads: only the light responder's receiver thread calls it; no lock.
#pragma once

#include <cstdint>

#include "ppnet/heartbeat_judgement.h"

namespace orv {

class CHeartbeatActivity {
 public:
  // Judgements in a row without a heartbeat after which a protege is missing.
  static constexpr uint32_t kMaxMisses = 2;

  CHeartbeatActivity() : judgement_(kMaxMisses) {}

  bool Init() { return true; }
  // After each heartbeat sent to the protector `id`.
  bool DoActivitySend(uint32_t id);
  // For each heartbeat received from `id`, protege or not.
  bool DoActivityRecv(uint32_t id);
  // `ids` ascending; results[i] := 1 when ids[i] is judged alive, else 0.
  bool DoJudge(const uint32_t* ids, uint32_t* results, uint32_t count);

  const HeartbeatJudgement& Judgement() const { return judgement_; }

 private:
  HeartbeatJudgement judgement_;
};

}  // namespace orv
