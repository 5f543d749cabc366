// orv_hold_bench: how long a game's thread is held by a call of either
// client when the state service cannot answer: none runs, it is killed
// during the call, it stays dead for later calls, it is suspended, and the
// node registry is full or its lock is held by another process when the
// client is made. Each figure is one call timed on the calling thread, with
// its result. Prints figures; judges nothing.
//   usage: orv_hold_bench [row...]   rows: none killed dead suspended full lock
//          (all when none is named)
// Uses orvlumenclient.dll and orv-state-service.exe beside the program, and
// node_registry_helper.exe for the held lock. Run it where no other service
// runs: bench/run.sh --hold [row...].
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/meeting_point.h"
#include "registry/node_data_manager.h"
#include "support/client_dll.h"
#include "support/node_registry_helper_process.h"
#include "support/state_service_process.h"

namespace orv {

namespace {

const char kName[] = "hold-bench";

double Time(const std::function<int()>& call, int* result) {
  const auto start = std::chrono::steady_clock::now();
  *result = call();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void Row(const char* situation, const char* call, const std::function<int()>& body) {
  int result = 0;
  const double ms = Time(body, &result);
  std::printf("%-34s %-40s %10.1f ms  result %d\n", situation, call, ms, result);
  std::fflush(stdout);
}

int StateGet3(IOrvStateClient* client) {
  unsigned int value = 0, size = 80;
  char data[1024] = {}, text[80] = {};
  return client ? client->GetLoginState3(kName, kName, &value, data, text, &size) : -1;
}
int StateKey(IOrvStateClient* client) {
  unsigned int value = 0, size = 80;
  char data[1024] = {}, text[80] = {};
  return client ? client->GetClientVKey(kName, kName, &value, data, text, &size) : -1;
}
int StateGameInfo(IOrvStateClient* client) {
  return client ? client->SetGameInfo(1, 2, 3, 4, kName, kName) : -1;
}
int StateWindow(IOrvStateClient* client) {
  return client ? client->UpdateWindowGameHandle(0x1234) : -1;
}
int WebGet(IOrvWebStateClient* client) {
  unsigned int value = 0, size = 80;
  char data[1024] = {}, text[80] = {};
  return client ? client->GetLoginState(kName, &value, data, text, &size) : -1;
}
int WebKey(IOrvWebStateClient* client, unsigned int timeout) {
  unsigned int value = 0, size = 80;
  char data[1024] = {}, text[80] = {};
  return client ? client->GetClientVKey(kName, &value, data, text, &size, timeout) : -1;
}

// A process handle of the service with every right the row needs.
HANDLE OpenService(const StateServiceProcess& service) {
  return OpenProcess(PROCESS_ALL_ACCESS, FALSE, service.Pid());
}

using NtProcessCall = LONG(WINAPI*)(HANDLE);
NtProcessCall NtCall(const char* name) {
  return reinterpret_cast<NtProcessCall>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), name)));
}

// Times `call` while the service it talks to is killed 300 ms into it;
// returns once the service's process has ended.
void RowKilledDuringCall(const StateServiceProcess& service, const char* call,
                         const std::function<int()>& body) {
  HANDLE process = OpenService(service);
  std::thread killer([process] {
    Sleep(300);
    TerminateProcess(process, 9);
  });
  Row("service killed during the call", call, body);
  killer.join();
  WaitForSingleObject(process, 5000);
  CloseHandle(process);
}

void RowNone(const ClientDll& dll) {
  auto state = dll.State();
  auto web = dll.Web();
  const char* s = "no service running";
  std::printf("(made: state %s, web %s)\n", state ? "yes" : "null", web ? "yes" : "null");
  Row(s, "state GetLoginState3", [&] { return StateGet3(state.get()); });
  Row(s, "state GetClientVKey", [&] { return StateKey(state.get()); });
  Row(s, "state SetGameInfo", [&] { return StateGameInfo(state.get()); });
  Row(s, "state UpdateWindowGameHandle", [&] { return StateWindow(state.get()); });
  Row(s, "web GetLoginState", [&] { return WebGet(web.get()); });
  Row(s, "web GetClientVKey(20000)", [&] { return WebKey(web.get(), 20000); });
}

void RowKilledAndDead(const ClientDll& dll) {
  {
    StateServiceProcess service({L"--delay", L"60000"});
    if (!service.WaitReady()) return void(std::printf("service did not start\n"));
    auto state = dll.State();
    RowKilledDuringCall(service, "state GetLoginState3 (killed at 300 ms)",
                        [&] { return StateGet3(state.get()); });
    const char* s = "later call, service still dead";
    Row(s, "state GetLoginState3", [&] { return StateGet3(state.get()); });
    Row(s, "state SetGameInfo", [&] { return StateGameInfo(state.get()); });
  }
  {
    StateServiceProcess service({L"--delay", L"60000"});
    if (!service.WaitReady()) return void(std::printf("service did not start\n"));
    auto web = dll.Web();
    RowKilledDuringCall(service, "web GetClientVKey(20000) (killed at 300 ms)",
                        [&] { return WebKey(web.get(), 20000); });
    const char* s = "later call, service still dead";
    Row(s, "web GetClientVKey(20000)", [&] { return WebKey(web.get(), 20000); });
    // The first client holds the port registry open: its dead port stays.
    auto fresh = dll.Web();
    Row(s, "new web client: GetClientVKey(20000)", [&] { return WebKey(fresh.get(), 20000); });
  }
}

void RowSuspended(const ClientDll& dll) {
  StateServiceProcess service;
  if (!service.WaitReady()) return void(std::printf("service did not start\n"));
  auto state = dll.State();
  auto web = dll.Web();
  Row("service running (warm-up)", "state GetLoginState3", [&] { return StateGet3(state.get()); });
  Row("service running (warm-up)", "web GetLoginState", [&] { return WebGet(web.get()); });
  HANDLE process = OpenService(service);
  NtCall("NtSuspendProcess")(process);
  const char* s = "service suspended";
  for (int i = 1; i <= 5; ++i) {
    Row(s, ("state SetGameInfo #" + std::to_string(i)).c_str(),
        [&] { return StateGameInfo(state.get()); });
  }
  for (int i = 1; i <= 3; ++i) {
    Row(s, ("state UpdateWindowGameHandle #" + std::to_string(i)).c_str(),
        [&] { return StateWindow(state.get()); });
  }
  Row(s, "state GetLoginState3", [&] { return StateGet3(state.get()); });
  Row(s, "web GetLoginState", [&] { return WebGet(web.get()); });
  NtCall("NtResumeProcess")(process);
  // The node asks a port whose send timed out again at most every 500 ms.
  Sleep(1200);
  const char* r = "service resumed (1.2 s later)";
  Row(r, "state SetGameInfo", [&] { return StateGameInfo(state.get()); });
  Row(r, "state GetLoginState3", [&] { return StateGet3(state.get()); });
  CloseHandle(process);
}

// Times the factory and, when it made a client, one GetLoginState3.
void CreateAndCall(const ClientDll& dll, const char* situation, ClientDll::StateClient* state) {
  Row(situation, "orvCreateStateClient", [&] {
    *state = dll.State();
    return *state ? 1 : 0;
  });
  if (*state) Row(situation, "state GetLoginState3", [&] { return StateGet3(state->get()); });
}

void RowFull(const ClientDll& dll) {
  StateServiceProcess service;
  if (!service.WaitReady()) return void(std::printf("service did not start\n"));
  CNodeDataManager nodes;
  if (!nodes.Init(kServiceGroupName, 1000)) return void(std::printf("registry not opened\n"));
  std::vector<uint32_t> ids;
  for (uint32_t i = 0; i < NodeTable::kSlotCount; ++i) {
    uint32_t id = 0x7000 + i;
    if (!nodes.Insert(0x30000 + i, GetCurrentProcessId(), 0x7000 + i, id)) break;
    ids.push_back(id);
  }
  std::printf("(registry: %u records added)\n", static_cast<unsigned>(ids.size()));
  ClientDll::StateClient state{nullptr, nullptr};
  const char* s = "node registry full at create";
  CreateAndCall(dll, s, &state);
  state.reset();
  for (uint32_t id : ids) nodes.Remove(id);
  const char* f = "registry emptied again";
  CreateAndCall(dll, f, &state);
}

void RowLock(const ClientDll& dll) {
  StateServiceProcess service;
  if (!service.WaitReady()) return void(std::printf("service did not start\n"));
  ClientDll::StateClient state{nullptr, nullptr};
  {
    NodeRegistryHelperProcess holder("lock", kServiceGroupName, {});
    if (!holder.WaitReady()) return void(std::printf("lock holder did not start\n"));
    const char* s = "registry lock held at create";
    CreateAndCall(dll, s, &state);
    holder.Quit();
  }
  const char* f = "lock released";
  if (state) Row(f, "same client: GetLoginState3", [&] { return StateGet3(state.get()); });
  state.reset();
  CreateAndCall(dll, f, &state);
}

}  // namespace

int HoldBenchMain(int argc, char** argv) {
  ClientDll dll;
  if (!dll.Loaded()) {
    std::printf("orvlumenclient.dll not loaded\n");
    return 1;
  }
  std::vector<std::string> rows(argv + 1, argv + argc);
  auto wanted = [&](const char* row) {
    if (rows.empty()) return true;
    for (const std::string& r : rows)
      if (r == row) return true;
    return false;
  };
  if (wanted("none")) RowNone(dll);
  if (wanted("killed") || wanted("dead")) RowKilledAndDead(dll);
  if (wanted("suspended")) RowSuspended(dll);
  if (wanted("full")) RowFull(dll);
  if (wanted("lock")) RowLock(dll);
  return 0;
}

}  // namespace orv

int main(int argc, char** argv) { return orv::HoldBenchMain(argc, argv); }
