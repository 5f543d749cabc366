// Test helper: a second process on a node registry's segment and lock, for
// the registry tests (launcher: support/node_registry_helper_process.h).
//   node_registry_helper <command> <group> <ready event> [numbers...]
// Every command does its work, sets the ready event and then waits (up to a
// minute) for "<ready event>-quit" before it exits. Exit code 0 when the work
// succeeded, 1 when not, 2 on bad arguments.
//   insert <group> <ready> <module> <port> <node id> [expected node id]
//   lock <group> <ready>        holds the node registry's lock until quit
//   eventonly <group> <ready>   holds only the lock event, as a participant
//                               that knows nothing of our lock objects would
//   foreign <mapping> <ready> <size> <offset> <value>
//                               a segment with a node header, one word changed
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/scoped_handle.h"
#include "registry/node_data_manager.h"
#include "registry/node_table.h"
#include "registry/shared_lock.h"
#include "support/ready_helper_process.h"

namespace orv {

namespace {

uint32_t Number(const char* text) { return static_cast<uint32_t>(std::strtoul(text, nullptr, 0)); }

}  // namespace

int NodeRegistryHelperMain(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string command = argv[1];
  const char* group = argv[2];
  const char* ready = argv[3];

  if (command == "insert" && argc >= 7) {
    CNodeDataManager nodes;
    if (!nodes.Init(group, 1000) || !nodes.IsOpen()) return ReadyThenAwaitQuit(ready, 1);
    uint32_t node_id = Number(argv[6]);
    bool ok = nodes.Insert(Number(argv[4]), GetCurrentProcessId(), Number(argv[5]), node_id);
    if (argc >= 8 && node_id != Number(argv[7])) ok = false;
    return ReadyThenAwaitQuit(ready, ok ? 0 : 1);
  }
  if (command == "lock") {
    CNodeDataManager nodes;
    if (!nodes.Init(group, 1000) || !nodes.IsOpen()) return ReadyThenAwaitQuit(ready, 1);
    SharedLock lock(nodes);
    return ReadyThenAwaitQuit(ready, lock.IsTimeout() ? 1 : 0);
  }
  if (command == "eventonly") {
    const std::string name = std::string(group) + "@" + CNodeDataManager::kLockSuffix;
    ScopedHandle event(CreateEventA(nullptr, FALSE, TRUE, name.c_str()));
    const bool entered = WaitForSingleObject(event.Get(), 1000) == WAIT_OBJECT_0;
    const int code = ReadyThenAwaitQuit(ready, entered ? 0 : 1);
    if (entered) SetEvent(event.Get());
    return code;
  }
  if (command == "foreign" && argc >= 7) {
    const uint32_t size = Number(argv[4]);
    ScopedHandle mapping(
        CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, size, group));
    if (!mapping || GetLastError() == ERROR_ALREADY_EXISTS) return ReadyThenAwaitQuit(ready, 1);
    uint8_t* view = static_cast<uint8_t*>(MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, size));
    if (!view) return ReadyThenAwaitQuit(ready, 1);
    NodeTable::Initialise(view, size);
    SegmentWriter(view, size).SetU32(Number(argv[5]), Number(argv[6]));
    const int code = ReadyThenAwaitQuit(ready, 0);
    UnmapViewOfFile(view);
    return code;
  }
  return 2;
}

}  // namespace orv

int main(int argc, char** argv) {
  return orv::NodeRegistryHelperMain(argc, argv);
}
