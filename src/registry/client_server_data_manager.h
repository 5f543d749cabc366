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
  // The recorded port; 0 when none is recorded or the lock timed out.
  uint32_t Find();

 protected:
  // The registry is not carried over to another group name.
  bool _Merge(const uint8_t* old_segment, uint32_t size) override;
};

}  // namespace orv
