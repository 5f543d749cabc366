// Test helper: gives the service a console of its own to receive Ctrl-C.
// Makes a fresh console, starts orv-state-service.exe on it, survives the
// event itself through a handler of its own (not by ignoring Ctrl-C, which
// children would inherit), waits for its ready line, sends it
// Ctrl-C and checks that it ended cleanly and left no node
// record and no UDP port recorded. Exit status: 0 all well; 10 no ready line;
// 11 no node record while running; 12 the event could not be sent; 13 the
// service did not end; 14 it ended with another status; 15 its node record
// stayed; 16 its UDP port was not recorded; 17 the port stayed recorded.
#include <windows.h>

#include "registry/client_server_data_manager.h"
#include "support/node_records.h"
#include "support/state_service_process.h"

namespace orv {

namespace {

bool HasRecord(DWORD process_id) {
  return NodeRecordOfProcess("GROUPQUICK200", process_id).node_id != 0;
}

// A thread the system starts for the console event: the probe stays.
BOOL WINAPI Swallow(DWORD) { return TRUE; }

}  // namespace

int CtrlCHelperMain() {
  FreeConsole();
  AllocConsole();
  SetConsoleCtrlHandler(&Swallow, TRUE);
  // Held open, so that the segment outlives the service.
  CClientServerDataManager ports;
  ports.Init("GROUPQUICK200", 1000);
  StateServiceProcess service({L"--no-mutex"});
  if (!service.WaitReady()) return 10;
  if (!HasRecord(service.Pid())) return 11;
  if (ports.Find() != service.UdpPort()) return 16;
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) return 12;
  DWORD code = 0;
  if (!service.WaitExit(10000, &code)) return 13;
  if (code != 0) return 14;
  if (HasRecord(service.Pid())) return 15;
  return ports.Find() != 0 ? 17 : 0;
}

}  // namespace orv

int main() {
  return orv::CtrlCHelperMain();
}
