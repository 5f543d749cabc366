// CUDPSocketServer: the socket server over UDP listen sockets on 127.0.0.1.
// Its service thread sleeps until a listen socket is readable or a window
// message arrives (one event for all sockets, waited on together with the
// window queue), so an idle server costs no CPU.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstdint>

#include "base/scoped_handle.h"
#include "transport/socket/socket_server_base.h"

namespace orv {

class CUDPSocketServer : public CSocketServerBase {
 public:
  static constexpr uint32_t kReadBufferBytes = 1500;

  CUDPSocketServer();
  // Stops a server still running (see CSocketServerBase).
  ~CUDPSocketServer() override;

  // Service thread.
  int OnAddListenPort(uint32_t port, LPARAM extra) override;
  int OnRemoveListenPort(uint32_t port, LPARAM extra) override;
  void CheckSocket() override;

  // How often the service thread has come back from its idle wait. An idle
  // server wakes only for work; a polling one would count thousands a second.
  uint32_t IdleWakeups() const { return idle_wakeups_.load(); }

 private:
  // Service thread: reads one datagram from each readable listen socket;
  // false when none was readable.
  bool _ReadReadySockets();

  // Set by the system when a datagram reaches any listen socket.
  ScopedHandle readable_;
  std::atomic<uint32_t> idle_wakeups_{0};
};

}  // namespace orv
