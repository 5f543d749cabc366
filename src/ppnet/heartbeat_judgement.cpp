#include "ppnet/heartbeat_judgement.h"

#include <algorithm>

namespace orv {

bool HeartbeatJudgement::Count(uint32_t id) {
  auto it = received_.find(id);
  if (it == received_.end()) {
    if (received_.size() >= kMaxSenders) return false;
    it = received_.emplace(id, 0).first;
  }
  it->second += 1;
  return true;
}

void HeartbeatJudgement::Judge(const uint32_t* ids, uint32_t* results, uint32_t count) {
  std::fill(results, results + count, 0u);
  uint32_t i = 0;
  auto key = received_.begin();
  // The ids and the senders, both ascending, walked together. An id beyond the
  // last sender ends the walk unjudged: it is missing at once and its missed
  // count stays as it was.
  while (i < count && key != received_.end()) {
    const uint32_t id = ids[i];
    if (id > key->first) {
      ++key;
      continue;
    }
    bool beat = false;
    if (id == key->first) {
      beat = key->second != 0;
      ++key;
    }
    uint32_t& missed = missed_.emplace(id, 0).first->second;
    if (beat) {
      missed = 0;
    } else {
      missed += 1;
    }
    if (missed < max_misses_) results[i] = 1;
    ++i;
  }
  for (auto& entry : received_) entry.second = 0;
  if (received_.size() >= kMaxSenders) MakeRoom(received_, ids, count);
  if (missed_.size() >= kMaxSenders) MakeRoom(missed_, ids, count);
}

void HeartbeatJudgement::MakeRoom(Counts& counts, const uint32_t* ids, uint32_t count) {
  for (auto it = counts.begin(); it != counts.end();) {
    if (std::binary_search(ids, ids + count, it->first)) {
      ++it;
    } else {
      it = counts.erase(it);
    }
  }
}

}  // namespace orv
