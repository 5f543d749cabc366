// What a protector remembers of one protege process: how often its chain of
// restarts has been restarted, and the executable to start again.
#pragma once

#include <cstdint>
#include <string>

namespace orv {

struct ProtectRecord {
  uint32_t restart_count = 0;
  std::wstring path;  // full path of the process's main module
};

}  // namespace orv
