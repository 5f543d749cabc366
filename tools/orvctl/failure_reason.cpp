/*
 * Picks one sentence for a failed call by testing the outcome in a fixed order: an unreachable
 * service, a request that was not awaited, a time-out, and last, as all that is left, an unusable
 * answer.
 */
#include "failure_reason.h"

namespace orv {

namespace {

// The wait measures with the system's tick count, as orvctl does; a call
// that ended this close to its time-out ran into it.
constexpr uint64_t kClockSlackMs = 30;

}  // namespace

// The slack is added to the elapsed time, not taken from the time-out, which could wrap below
// zero. With a time-out of 200, 170 ms counts as timed out and 169 does not.
bool TimedOut(uint64_t elapsed_ms, uint32_t timeout_ms) {
  return elapsed_ms + kClockSlackMs >= timeout_ms;
}

std::string FailureReason(const CallOutcome& outcome, const std::string& group) {
  const bool datagrams = outcome.network == Network::kDatagrams;
  if (!outcome.service_reachable) {
    if (datagrams) {
      return "the state service has recorded no UDP port in group " + group +
             ", so the request was not sent";
    }
    std::string reason = "no state service node is registered in group " + group +
                         ", so the request reached no one";
    if (outcome.timeout_ms != 0 && TimedOut(outcome.elapsed_ms, outcome.timeout_ms)) {
      reason += " (waited " + std::to_string(outcome.timeout_ms) + " ms)";
    }
    return reason;
  }
  // Must come before the next test, since TimedOut is true for a zero time-out whatever the
  // elapsed time.
  if (outcome.timeout_ms == 0) return "the request could not be sent";
  if (TimedOut(outcome.elapsed_ms, outcome.timeout_ms)) {
    std::string reason =
        "the state service did not answer within " + std::to_string(outcome.timeout_ms) + " ms";
    if (datagrams) reason += " on UDP port " + std::to_string(outcome.udp_port);
    return reason;
  }
  return "the state service's answer could not be used after " +
         std::to_string(outcome.elapsed_ms) +
         " ms (a text without its terminating zero, or more than 100 accounts)";
}

}  // namespace orv
