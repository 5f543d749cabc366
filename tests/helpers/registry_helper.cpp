// Test helper: a second process that uses the registries.
//   userdata-put <group> <key> <value>   exit 0 when stored
//   group-set <name>                     exit 10 + the segment written, 1 none
//   node-register <group> <module hex> <port hex>
//                                        registers a node, then waits to be
//                                        ended; exit 2 when it cannot register
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "registry/node_data_manager.h"
#include "registry/robust_group_data_manager.h"
#include "registry/user_data_manager.h"

namespace orv {

int RegistryHelperMain(int argc, char** argv) {
  if (argc < 2) return 100;
  const char* command = argv[1];
  if (std::strcmp(command, "userdata-put") == 0 && argc == 5) {
    CUserDataManager user_data;
    if (!user_data.Init(argv[2], 1000)) return 2;
    return user_data.Insert(argv[3], argv[4],
                            static_cast<uint32_t>(std::strlen(argv[4])))
               ? 0
               : 3;
  }
  if (std::strcmp(command, "group-set") == 0 && argc == 3) {
    CRobustGroupDataManager groups;
    groups.init(1000);
    groups.set(argv[2]);
    return groups.current() < 0 ? 1 : 10 + groups.current();
  }
  if (std::strcmp(command, "node-register") == 0 && argc == 5) {
    CNodeDataManager nodes;
    if (!nodes.Init(argv[2], 1000)) return 2;
    uint32_t node_id = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 16));
    if (!nodes.Insert(static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 16)),
                      GetCurrentProcessId(),
                      static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 16)),
                      node_id)) {
      return 3;
    }
    Sleep(INFINITE);
    return 0;
  }
  return 100;
}

}  // namespace orv

int main(int argc, char** argv) {
  return orv::RegistryHelperMain(argc, argv);
}
