// Abstract datagram sender: cuts one frame into numbered pieces of at most
// 1200 bytes, each behind a 32-byte header, and hands every piece to
// send_datagram as one datagram. Nothing is acknowledged or repeated.
// Platform-free.
#pragma once

#include <cstdint>

namespace orv {

class socket_sender_t {
 public:
  // Sends one datagram (header and piece) to `port` on 127.0.0.1.
  virtual bool send_datagram(const void* data, uint32_t length, uint32_t port) = 0;

  // Sends one frame to `port`. Always reports success: a refused datagram shows
  // only in the refusing layer's log line. Length 0 sends nothing.
  bool SendDataByPort(const void* data, uint32_t length, uint32_t port);
  // The same as SendDataByPort; the channel sender calls one or the other.
  bool SendDataByPortSync(const void* data, uint32_t length, uint32_t port);

 protected:
  socket_sender_t() = default;
  ~socket_sender_t() = default;
};

}  // namespace orv
