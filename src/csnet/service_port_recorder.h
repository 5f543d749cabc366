// The state service's side of the client-server registry: it records its UDP
// listen port under the same lock the client nodes read it under. Clients
// only read; whoever plays the service (the reference service, test helpers)
// records. The segment lives only while someone holds it open, so the
// recorder must stay alive (Init done) for as long as the port is to be found.
#pragma once

#include <cstdint>

#include "registry/client_server_data_layout.h"
#include "registry/client_server_data_manager.h"
#include "registry/shared_lock.h"

namespace orv {

class ServicePortRecorder : public CClientServerDataManager {
 public:
  // Owner's thread, after Init: false when the lock timed out.
  bool Record(uint32_t port) {
    SharedLock lock(*this);
    if (lock.IsTimeout()) return false;
    return client_server_data::WritePort(SegmentWriter(_WritableView(), _ViewSize()), port);
  }

  // Owner's thread: records 0 when `port` is still the one recorded, so that
  // a client finds no port rather than a closed one, and a service that
  // recorded its own port since then keeps it. False when the lock timed out.
  bool Withdraw(uint32_t port) {
    SharedLock lock(*this);
    if (lock.IsTimeout()) return false;
    if (client_server_data::ReadPort(SegmentReader(_View(), _ViewSize())) != port) return true;
    return client_server_data::WritePort(SegmentWriter(_WritableView(), _ViewSize()), 0);
  }
};

}  // namespace orv
