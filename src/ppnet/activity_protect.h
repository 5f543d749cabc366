// The protector's side of process protection: remembers each protege's
// executable when it asks for protection, and restarts a protege whose
// process is gone (kills what is left of it, starts the same executable,
// marks its node records as restarting so the new process takes its node id
// over). A chain of restarts is restarted at most kMaxRestarts times.
//
// Threads: only the light responder's receiver thread calls it; no lock. The
// registry changes run under the registry's own lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>

#include "ppnet/protect_record.h"

namespace orv {

class CNodeDataManager;

class CActivityProtect {
 public:
  static constexpr uint32_t kMaxRestarts = 5;
  // Proteges and processes remembered at most. Protection records come from
  // other processes; a node registry holds 203 nodes, so this is never
  // reached in use.
  static constexpr size_t kMaxEntries = 1024;

  CActivityProtect() = default;
  CActivityProtect(const CActivityProtect&) = delete;
  CActivityProtect& operator=(const CActivityProtect&) = delete;

  bool Init(CNodeDataManager* node_registry);
  // Remembers the protege `node_id` as process `process_id`, and the process's
  // executable unless it is known already.
  bool SetProtect(uint32_t node_id, uint32_t process_id);
  // Restarts the protege's process unless its record is missing or already
  // restarting, or its chain has been restarted kMaxRestarts times.
  bool DoRestratProtect(uint32_t node_id);

  // Test view: the record of a process id, null when none.
  const ProtectRecord* FindRecord(uint32_t process_id) const;

 protected:
  // Kills the old process when it still runs the executable remembered for it,
  // starts `path` and moves the restarting node records to the new process.
  // Protected for tests that give it a process of another executable.
  bool _OnRestartProcess(uint32_t old_process_id, const wchar_t* path);

 private:
  CNodeDataManager* node_registry_ = nullptr;
  std::map<uint32_t, ProtectRecord> processes_;  // process id -> record
  std::map<uint32_t, uint32_t> proteges_;        // node id -> process id
  uint32_t max_restarts_ = kMaxRestarts;
};

}  // namespace orv
