// The client-server port registry: where a client node of the datagram
// network finds the UDP port on which the state service listens. One segment
// per group name, guarded by a named event shared with the service (which
// records the port there under the same lock). The layout lives in
// registry/client_server_data_layout.h.
#pragma once

#include <cstdint>

#include "base/kernel_object_names.h"
#include "registry/shared_manager_base.h"

namespace orv {

class CClientServerDataManager : public CSharedManagerBase {
 public:
  // Kernel name suffixes, after "<group>@". The lock suffix is 173 characters
  // with ten double quotes in it; every character must match the service's.
  static constexpr const char* kDataSuffix = kClientServerDataSuffix;
  static constexpr const char* kLockSuffix = kClientServerLockSuffix;

  CClientServerDataManager() = default;
  ~CClientServerDataManager() = default;

  // Creates the group's segment (the port then reads 0) or attaches to the
  // service's and checks it. The client node passes 200 ms.
  bool Init(const char* group_name, uint32_t lock_timeout);
  // The recorded port; 0 when none is recorded or the lock timed out. The
  // service writes the port under the lock, so a locked read returns a whole
  // value. While the word still holds the value the last locked read
  // returned, that value is returned again without the lock (one aligned
  // load after the header check); any other value, a half-written one
  // included, takes the locked read. A service that restarts on another
  // port or withdraws its port changes the word. Owner thread only.
  uint32_t Find();

 protected:
  // The registry is not carried over to another group name.
  bool _Merge(const uint8_t* old_segment, uint32_t size) override;

 private:
  // What the last locked read returned, once there was one.
  bool has_locked_port_ = false;
  uint32_t locked_port_ = 0;
};

}  // namespace orv
