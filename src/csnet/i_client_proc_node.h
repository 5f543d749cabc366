// IClientProcNode: a client node of the datagram network. It finds the state
// service's UDP port in the client-server registry of its group, listens on a
// port of its own for the answers and sends request messages to the service.
#pragma once

#include <cstdint>

#include "csnet/receiver_proc_node.h"

namespace orv {

class INMessage;

class IClientProcNode : public IReceiverProcNode {
 public:
  // Owner's thread. Opens the group's registry and starts listening; `value`
  // is not used by the node. Non-zero on success.
  virtual int Start(const char* group_name, uint32_t value) = 0;
  // Owner's thread. Stops listening; harmless when not started.
  virtual int Stop() = 0;
  // Owner's thread. Non-zero when the message was handed to the transport.
  virtual int SendMessageTo(INMessage* message) = 0;
};

}  // namespace orv
