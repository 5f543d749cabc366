/*
 * Logs heartbeat traffic and passes received beats and judgement requests to one
 * HeartbeatJudgement, whose counts gather between judgements.
 */
#include "ppnet/heartbeat_activity.h"

#include <cstdint>

#include "base/address_bits.h"
#include "diag/tracer.h"

namespace orv {

namespace {

}  // namespace

bool CHeartbeatActivity::DoActivitySend(uint32_t id) {
  ORV_TRACE_SCOPE("CHeartbeatActivity::DoActivitySend");
  ORV_LOG(kTraceDebug, "[!NS-HBA-DAS!] %u", id);
  return true;
}

bool CHeartbeatActivity::DoActivityRecv(uint32_t id) {
  ORV_TRACE_SCOPE("CHeartbeatActivity::DoActivityRecv");
  ORV_LOG(kTraceDebug, "[!NS-HBA-DAR!] %u", id);
  // A beat without room is lost but is no error to the caller.
  if (!judgement_.Count(id)) {
    ORV_LOG(kTraceWarning, "[!NS-HBA-DAR!] Too Many Senders,%u", id);
  }
  return true;
}

bool CHeartbeatActivity::DoJudge(const uint32_t* ids, uint32_t* results, uint32_t count) {
  ORV_TRACE_SCOPE("CHeartbeatActivity::DoJudge");
  // Returns before Judge, which would reset the counts even with a count of 0 and so lose beats
  // not yet judged.
  if (ids == nullptr || results == nullptr || count == 0) {
    ORV_LOG(kTraceWarning, "[!NS-HBA-OJ!] Invalid Data,%08x,%08x,%u", AddressBits(ids), AddressBits(results),
            count);
    return true;
  }
  judgement_.Judge(ids, results, count);
  return true;
}

}  // namespace orv
