// Where the clients and the state service meet: the group of the node
// network, the module numbers of the two sides and how long each side waits
// for a registry's lock. Every participant uses the same values; they are
// written here once (the kernel object names are in kernel_object_names.h).
// Platform-free.
#pragma once

#include <cstdint>

namespace orv {

// The group of the process-node network both clients and the service join.
inline constexpr char kServiceGroupName[] = "GROUPQUICK200";
// The state service's module: every request goes to every node of it.
inline constexpr uint32_t kServiceModule = 0x10001;
// The clients' own module (the state client's node and the web client's
// client node).
inline constexpr uint32_t kClientModule = 0x20001;

// How long the state client's node waits for the lock of each of its
// registries (node, user data, group directory); part of its start options.
inline constexpr uint32_t kStateRegistryLockTimeoutMs = 1000;
// How long a client node (the web client's) waits for the client-server port
// registry's lock.
inline constexpr uint32_t kClientServerLockTimeoutMs = 200;

}  // namespace orv
