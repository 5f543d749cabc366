/*
 * Remembers which process stands behind a node and which executable it runs, and starts that
 * executable again on request. SetProtect fills two maps, node id to process id and process id to
 * record. DoRestratProtect follows them in that order, checks the node's registry state, marks the
 * process's records as restarting and hands over to _OnRestartProcess, which ends the old process,
 * creates the new one and moves the marked records to it. Init must come first, since a restart
 * without a registry is refused.
 */
#include "ppnet/activity_protect.h"

#include <windows.h>

#include <string>

#include "base/address_bits.h"
#include "base/scoped_handle.h"
#include "diag/tracer.h"
#include "process/process_util.h"
#include "registry/node_data_manager.h"

namespace orv {

namespace {

constexpr size_t kPathChars = 260;
// State of a node that has no record at all: not 0, so it is never restarted.
constexpr uint32_t kNoRecordState = 1;

// Carries the node id in and the state out. The caller presets the state, so a walk without a
// match leaves that preset in place.
struct StateLookup {
  uint32_t node_id;
  uint32_t state;
};

// Registry visitors; they run on the caller's thread (the receiver thread).
// A slot with node id 0 is free, not a node's record.
bool FindState(const NodeRecord* record, void* user_data) {
  auto* lookup = static_cast<StateLookup*>(user_data);
  if (record->node_id == 0 || record->node_id != lookup->node_id) return true;
  lookup->state = record->state;
  return false;
}

// Matches by process id, so every node the process owns is marked, not just the one asked about;
// the walk therefore runs to the end.
bool MarkRestarting(NodeRecord* record, void* user_data) {
  if (record->node_id != 0 && record->process_id == *static_cast<uint32_t*>(user_data)) {
    record->state = NodeTable::kStateRestarting;
  }
  return true;
}

struct ProcessMove {
  uint32_t old_process_id;
  uint32_t new_process_id;
};

// Needs the restarting state as well as the old id: with a move from 100 to 200, a marked record
// of 100 becomes 200 while an unmarked one keeps 100.
bool MoveRestarting(NodeRecord* record, void* user_data) {
  const auto* move = static_cast<ProcessMove*>(user_data);
  if (record->node_id != 0 && record->process_id == move->old_process_id &&
      record->state == NodeTable::kStateRestarting) {
    record->process_id = move->new_process_id;
  }
  return true;
}

bool SamePath(const wchar_t* a, const wchar_t* b) {
  // Windows file names ignore case.
  return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

}  // namespace

bool CActivityProtect::Init(CNodeDataManager* node_registry) {
  ORV_TRACE_SCOPE("CActivityProtect::Init");
  if (node_registry == nullptr) {
    ORV_LOG(kTraceError, "[!P-AP-I!] Invalid Data,%08x", AddressBits(node_registry));
    return false;
  }
  node_registry_ = node_registry;
  return true;
}

bool CActivityProtect::SetProtect(uint32_t node_id, uint32_t process_id) {
  ORV_TRACE_SCOPE("CActivityProtect::SetProtect");
  // A node already in the map may change its process even when the map is full; the limit stops
  // new nodes.
  if (proteges_.count(node_id) == 0 && proteges_.size() >= kMaxEntries) {
    ORV_LOG(kTraceWarning, "[!P-AP-SP!] Too Many,%u,%u", node_id, process_id);
    return false;
  }
  // Stored before the process is looked at, so the node stays a protege even when the path cannot
  // be read and the call returns false.
  proteges_[node_id] = process_id;
  // A known process keeps its record with the restart count, so a restarted process that asks
  // again does not start its chain from zero.
  if (processes_.count(process_id) != 0) return true;
  if (processes_.size() >= kMaxEntries) {
    ORV_LOG(kTraceWarning, "[!P-AP-SP!] Too Many,%u,%u", node_id, process_id);
    return false;
  }
  wchar_t path[kPathChars] = {};
  if (!CProcessUtil::GetProcessFullNameFromPID(process_id, path, kPathChars)) {
    ORV_LOG(kTraceWarning, "[!P-AP-SP!] Get Process Name Failed");
    return false;
  }
  ProtectRecord& record = processes_[process_id];
  record.restart_count = 0;
  record.path = path;
  return true;
}

bool CActivityProtect::DoRestratProtect(uint32_t node_id) {
  ORV_TRACE_SCOPE("CActivityProtect::DoRestratProtect");
  auto protege = proteges_.find(node_id);
  if (protege == proteges_.end() || node_registry_ == nullptr) {
    ORV_LOG(kTraceError, "[!P-AP-DRP!] Invalid Data,%u,%08x", node_id, AddressBits(node_registry_));
    return false;
  }
  // Read without the lock: a record another process changes meanwhile is
  // caught by its state when the restarted process registers.
  StateLookup lookup = {node_id, kNoRecordState};
  node_registry_->EnumData(&FindState, &lookup);
  // A missing record and one already restarting both end here, and having nothing to do counts as
  // success.
  if (lookup.state != NodeTable::kStateLive) {
    ORV_LOG(kTraceInfo, "[!P-AP-DRP!] %u", node_id);
    return true;
  }
  uint32_t process_id = protege->second;
  auto found = processes_.find(process_id);
  if (found == processes_.end()) {
    ORV_LOG(kTraceError, "[!P-AP-DRP!] Find Failed,%u,%u", node_id, process_id);
    return false;
  }
  ProtectRecord& record = found->second;
  // With a limit of 5, counts 0 to 4 restart and 5 stops, without a trace line.
  if (record.restart_count >= max_restarts_) return true;
  ORV_LOGW(kTraceWarning, L"[!P-AP-DRP!] %u,Restart ID = %u,PID = %u,Name = %s\n",
           record.restart_count, node_id, process_id, record.path.c_str());
  // Must precede the restart step, which moves marked records and leaves others alone.
  node_registry_->UpdateData(&MarkRestarting, &process_id);
  // Raised before the restart step because that step copies the record to the new process id;
  // raised later, the new process would inherit the old count.
  record.restart_count += 1;
  const std::wstring path = record.path;
  _OnRestartProcess(process_id, path.c_str());
  return true;
}

bool CActivityProtect::_OnRestartProcess(uint32_t old_process_id, const wchar_t* path) {
  ORV_TRACE_SCOPE("CActivityProtect::_OnRestartProcess");
  if (old_process_id == 0 || path == nullptr || *path == L'\0') {
    ORV_LOG(kTraceError, "[!P-AP-ORP!] Invalid Data,%08x,%u", AddressBits(path), old_process_id);
    return false;
  }
  // The old process id may by now name an unrelated process: only one that
  // still runs the remembered executable is killed.
  wchar_t current[kPathChars] = {};
  if (CProcessUtil::GetProcessFullNameFromPID(old_process_id, current, kPathChars)) {
    if (SamePath(current, path)) {
      CProcessUtil::KillProcessByPID(old_process_id);
    } else {
      ORV_LOGW(kTraceWarning, L"[!P-AP-ORP!] Name Changed,%u,%s\n", old_process_id, current);
    }
  }

  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  // Stays 0 when the start fails; the marked records then move to process id 0 and the call still
  // returns true.
  uint32_t new_process_id = 0;
  // The new process gets no arguments; the null environment and directory make it inherit the
  // protector's own.
  if (CreateProcessW(path, nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &info)) {
    new_process_id = info.dwProcessId;
  } else {
    ORV_LOG(kTraceError, "[!P-AP-ORP!] create process failed,code = %u\n",
            static_cast<unsigned>(GetLastError()));
  }
  ScopedHandle thread(info.hThread);
  ScopedHandle process(info.hProcess);
  thread.Reset();
  process.Reset();

  ORV_LOGW(kTraceError, L"[!P-AP-ORP!] name = %s,old = %u,new = %u\n", path, old_process_id,
           new_process_id);
  if (node_registry_ == nullptr || !node_registry_->IsOpen()) {
    ORV_LOG(kTraceWarning, "[!P-AP-ORP!] Data NOT Ready");
    return true;
  }
  ProcessMove move = {old_process_id, new_process_id};
  node_registry_->UpdateData(&MoveRestarting, &move);
  auto old_record = processes_.find(old_process_id);
  if (old_record != processes_.end()) {
    const ProtectRecord copy = old_record->second;
    // The new id takes over path and count, so the limit covers the chain of processes rather than
    // one of them.
    processes_[new_process_id] = copy;
  }
  return true;
}

const ProtectRecord* CActivityProtect::FindRecord(uint32_t process_id) const {
  auto found = processes_.find(process_id);
  return found == processes_.end() ? nullptr : &found->second;
}

}  // namespace orv
