// DirectSink: whoever takes what a thread reads directly, on that thread,
// instead of having it delivered the usual way (by the receiving thread).
// A waiting client reads its own answer where it arrives: the datagram
// server hands it the blocks it completes (CUDPSocketServer::ReadDirect),
// the client node turns them into messages (CClientServerResponser::
// ReadDirect), and the wait takes its answer among them
// (ModuleResponseWaiter). One interface for every layer of that road.
// Platform-free.
#pragma once

#include <cstdint>

namespace orv {

class DirectSink {
 public:
  // The reading thread: one block or message, valid only during the call.
  // True when taken; what is not taken goes the usual way.
  virtual bool Offer(const uint8_t* data, uint32_t length) = 0;
  // True once the sink has what it reads for: the reading stops there.
  virtual bool Satisfied() const = 0;

 protected:
  ~DirectSink() = default;
};

}  // namespace orv
