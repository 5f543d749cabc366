// Heartbeat bookkeeping of a protector: heartbeats counted per sender since the
// last judgement, judgements in a row without one per protege, and the
// judgement that turns both into alive/missing. Free of <windows.h>.
//
// Any local process can send a heartbeat under any sender id, so the number of
// senders kept is bounded; legitimate use stays far below the bound (a node
// registry holds 203 nodes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

namespace orv {

class HeartbeatJudgement {
 public:
  // Distinct senders kept at most; a heartbeat from a new sender beyond it is
  // not counted until a judgement makes room.
  static constexpr size_t kMaxSenders = 1024;

  explicit HeartbeatJudgement(uint32_t max_misses) : max_misses_(max_misses) {}

  // Counts one heartbeat of `id`; false when the id is new and there is no
  // room for it.
  bool Count(uint32_t id);

  // One judgement over `ids` (ascending, `count` of them, both non-null):
  // results[i] := 1 for ids[i] judged alive, else 0. Then every count is
  // reset to 0; the senders stay known.
  void Judge(const uint32_t* ids, uint32_t* results, uint32_t count);

  // Test view: the count since the last judgement, the judgements in a row
  // without a heartbeat (-1 when the id has none of either).
  int64_t Received(uint32_t id) const { return Lookup(received_, id); }
  int64_t Missed(uint32_t id) const { return Lookup(missed_, id); }
  size_t Senders() const { return received_.size(); }

 private:
  using Counts = std::map<uint32_t, uint32_t>;
  static int64_t Lookup(const Counts& counts, uint32_t id) {
    auto it = counts.find(id);
    return it == counts.end() ? -1 : static_cast<int64_t>(it->second);
  }
  // Drops the entries of ids that this judgement did not concern, once a map
  // is full: they are not proteges (any more).
  static void MakeRoom(Counts& counts, const uint32_t* ids, uint32_t count);

  Counts received_;  // node id -> heartbeats since the last judgement
  Counts missed_;    // node id -> judgements in a row without a heartbeat
  uint32_t max_misses_;
};

}  // namespace orv
