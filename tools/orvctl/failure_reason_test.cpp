/*
 * Feeds FailureReason a table of outcomes that reaches each of its return statements, and compares
 * the whole text.
 */
#include "failure_reason.h"

#include <gtest/gtest.h>

namespace orv {

TEST(FailureReason, FromTheCallsTimeAndWhatTheRegistriesShow) {
  // The times lie on both sides of the limit once the slack of 30 is added: 29985 becomes 30015,
  // which reaches 30000, while 12 becomes 42, which does not and so yields the unusable answer.
  struct Case {
    Network network;
    uint32_t timeout_ms;
    uint64_t elapsed_ms;
    bool reachable;
    const char* reason;
  } cases[] = {
      {Network::kWindowMessages, 200, 201, true, "the state service did not answer within 200 ms"},
      // The tick count's granularity: a wait that ended a little early still timed out.
      {Network::kWindowMessages, 30000, 29985, true,
       "the state service did not answer within 30000 ms"},
      {Network::kDatagrams, 200, 203, true,
       "the state service did not answer within 200 ms on UDP port 50123"},
      {Network::kWindowMessages, 30000, 30001, false,
       "no state service node is registered in group G, so the request reached no one "
       "(waited 30000 ms)"},
      {Network::kDatagrams, 200, 1, false,
       "the state service has recorded no UDP port in group G, so the request was not sent"},
      {Network::kWindowMessages, 30000, 12, true,
       "the state service's answer could not be used after 12 ms (a text without its "
       "terminating zero, or more than 100 accounts)"},
      {Network::kWindowMessages, 0, 1, true, "the request could not be sent"},
  };
  for (const Case& c : cases) {
    CallOutcome outcome;
    outcome.network = c.network;
    outcome.timeout_ms = c.timeout_ms;
    outcome.elapsed_ms = c.elapsed_ms;
    outcome.service_reachable = c.reachable;
    // Set for every row although only the datagram time-out prints it, so the other rows also
    // check that the port stays out of their text.
    outcome.udp_port = 50123;
    EXPECT_EQ(FailureReason(outcome, "G"), c.reason);
  }
}

}  // namespace orv
