// Test support: one run of registry_lock_helper.exe (beside the test
// program), a second process on one registry lock (the commands are listed
// in tests/helpers/registry_lock_helper.cpp; support/ready_helper_process.h
// tells how it is started and ended). Test-only.
//
//   RegistryLockHelperProcess holder("holdlock", event_name, {});
//   ASSERT_TRUE(holder.WaitReady());      // it holds the lock now
#pragma once

#include <string>
#include <vector>

#include "support/ready_helper_process.h"

namespace orv {

class RegistryLockHelperProcess : public ReadyHelperProcess {
 public:
  RegistryLockHelperProcess(const std::string& command, const std::string& event_name,
                            const std::vector<std::string>& arguments)
      : ReadyHelperProcess(L"registry_lock_helper.exe", command, event_name, arguments, false) {}
};

}  // namespace orv
