// Why a client call answered 0, in the user's terms, from what orvctl knows
// of it: how long it took against its time-out, and whether the registries
// show a state service to reach. orvctl checks every argument before it
// calls, so what is left is the service's side. Platform-free.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

enum class Network { kWindowMessages, kDatagrams };

struct CallOutcome {
  Network network = Network::kWindowMessages;
  uint32_t timeout_ms = 0;   // the call's answer time-out per exchange; 0: not awaited
  uint64_t elapsed_ms = 0;   // how long the call took
  // Window messages: a node of the service's module is registered in the
  // group. Datagrams: the service has recorded its UDP port.
  bool service_reachable = false;
  uint32_t udp_port = 0;     // the recorded port (datagrams)
};

// "the state service did not answer within 200 ms", ...; no trailing period.
std::string FailureReason(const CallOutcome& outcome, const std::string& group);

// Whether a call that took `elapsed_ms` ran into its time-out.
bool TimedOut(uint64_t elapsed_ms, uint32_t timeout_ms);

}  // namespace orv
