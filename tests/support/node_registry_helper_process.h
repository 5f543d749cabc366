// Test support: one run of node_registry_helper.exe (beside the test
// program), a second process on a node registry's segment and lock
// (support/ready_helper_process.h tells how it is started and ended).
// Test-only.
//
//   NodeRegistryHelperProcess holder("lock", kGroup, {});
//   ASSERT_TRUE(holder.WaitReady());      // it holds the lock now
#pragma once

#include <string>
#include <vector>

#include "support/ready_helper_process.h"

namespace orv {

class NodeRegistryHelperProcess : public ReadyHelperProcess {
 public:
  // Starts the helper with `command`, `group`, a ready event of its own and
  // `numbers`; suspended when asked (Resume starts it).
  NodeRegistryHelperProcess(const std::string& command, const std::string& group,
                            const std::vector<std::string>& numbers, bool suspended = false)
      : ReadyHelperProcess(L"node_registry_helper.exe", command, group, numbers, suspended) {}
};

}  // namespace orv
