// The names of the objects every process of the node network shares: the
// registries' mappings and lock events, the service's presence mutex and the
// receiver windows' name. Every participant, the state service included, uses
// the same ones byte for byte, so they are written here once. Platform-free.
#pragma once

// A macro so that the full names below are single literals.
#define ORV_REGISTRY_NAME_PREFIX "MAROORV-PNETLIB-1.4.6-F87B7C397FE44389B4D9E852891E5E0F-"

namespace orv {

// Every registry object's name (after a group's "<group>@") begins with it.
inline constexpr char kRegistryNamePrefix[] = ORV_REGISTRY_NAME_PREFIX;

// Node registry: "<group>@" and the suffix.
inline constexpr char kNodeDataSuffix[] = ORV_REGISTRY_NAME_PREFIX "NODEDATA2.1-NODESHAREDDATA";
inline constexpr char kNodeLockSuffix[] = ORV_REGISTRY_NAME_PREFIX "NODEDATA2.1-NODELOCK";

// User-data registry: "<group>@" and the suffix.
inline constexpr char kUserDataSuffix[] =
    ORV_REGISTRY_NAME_PREFIX "USERDATA2.1-USERSHAREDDATA";
inline constexpr char kUserLockSuffix[] = ORV_REGISTRY_NAME_PREFIX "USERDATA2.1-USERLOCK";

// Group registry: no group of its own; the name, "-" and the segment's
// number in two digits.
inline constexpr char kGroupDataName[] =
    ORV_REGISTRY_NAME_PREFIX "GROUPDATA2.1-GROUPSHAREDDATA";
inline constexpr char kGroupLockName[] = ORV_REGISTRY_NAME_PREFIX "GROUPDATA2.1-GROUPLOCK";

// Client-server port registry: "<group>@" and the suffix. The lock's suffix
// quotes the data name's parts, double quotes and all.
inline constexpr char kClientServerDataSuffix[] =
    ORV_REGISTRY_NAME_PREFIX "PROCNETLIB_CLIENTSERVER_DATA_NAME-CSSHAREDDATA";
inline constexpr char kClientServerLockSuffix[] =
    ORV_REGISTRY_NAME_PREFIX
    "\""
    "MAROORV-PNETLIB-"
    "\"\""
    "1.4.6-F87B7C397FE44389B4D9E852891E5E0F"
    "\"\""
    "-"
    "\"\""
    "PROCNETLIB_CLIENTSERVER_DATA_NAME"
    "\"\""
    "-CSSHAREDDATA"
    "\""
    "-CSLOCK";
static_assert(sizeof kClientServerLockSuffix == 173 + 1, "the lock suffix is 173 characters");

// The named mutex that the state service's host program holds while it runs.
inline constexpr wchar_t kServiceMutexName[] =
    L"MAROORV-KESTRELAGENT-8185D07A8E27401395E21B10678937D1-MUTEXNAME";

// A receiver window's name begins with it (the rest only makes it unique).
inline constexpr wchar_t kReceiverWindowNamePrefix[] = L"MAROORV-PROCNETLIB";

}  // namespace orv
