#include "doctor.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/meeting_point.h"
#include "base/module_path.h"
#include "base/scoped_handle.h"
#include "client/service_mutex.h"
#include "client_library.h"
#include "diag/string_convert.h"
#include "log_config.h"
#include "message/command_table.h"
#include "process/process_util.h"
#include "registry/client_server_data_manager.h"
#include "registry/group_data_manager.h"
#include "registry/node_data_manager.h"
#include "registry/registry_lock.h"
#include "registry/user_data_manager.h"
#include "segment_text.h"
#include "service_state.h"
#include "transport/msgwnd/window_port.h"

namespace orv {

namespace {

// The name the doctor's probe asks the service about; any name will do, a
// query changes nothing.
constexpr char kProbeName[] = "orvctl-doctor";

class Report {
 public:
  void Ok(const std::string& check, const std::string& text) { Add("ok", check, text); }
  void Problem(const std::string& check, const std::string& text) {
    Add("FAIL", check, text);
    ++problems_;
  }
  void Note(const std::string& check, const std::string& text) { Add("note", check, text); }

  int Problems() const { return problems_; }
  std::string Text() const {
    return lines_ + (problems_ == 0 ? "no problems found\n"
                                    : std::to_string(problems_) +
                                          (problems_ == 1 ? " problem found\n" : " problems found\n"));
  }

 private:
  void Add(const char* status, const std::string& check, const std::string& text) {
    char head[8];
    std::snprintf(head, sizeof head, "%-6s", status);
    lines_ += head + check + ": " + text + "\n";
  }

  std::string lines_;
  int problems_ = 0;
};

std::string Hex(uint32_t value) { return Hex32(value); }

void CheckLibrary(Report& report, ClientLibrary& library, bool* loaded) {
  std::string error;
  *loaded = library.Load(&error);
  if (*loaded) {
    report.Ok("orvlumenclient.dll", WideToUtf8(ClientLibrary::Path().c_str()) + " loads (" +
                                        (sizeof(void*) == 8 ? "64-bit" : "32-bit") + ")");
  } else {
    report.Problem("orvlumenclient.dll", error);
  }
}

void CheckMutex(Report& report) {
  if (ServiceMutexExists()) {
    report.Ok("service mutex", "held: the state service's host program runs");
  } else {
    report.Problem("service mutex",
                   "absent: the state service is not running (IsServerAlive answers 0)");
  }
}

void CheckServiceNodes(Report& report, const ServiceView& view, const std::string& group) {
  const std::string check = "service node";
  if (!view.node_registry) {
    report.Problem(check, "the node registry of group " + group +
                              " does not exist: no node of the network runs");
    return;
  }
  if (view.service_nodes.empty()) {
    report.Problem(check, "none of module " + Hex(kServiceModule) +
                              " is registered in group " + group +
                              ": state clients reach no service");
    return;
  }
  for (const NodeRecord& node : view.service_nodes) {
    const std::string which = "id " + Hex(node.node_id) + ", pid " +
                              std::to_string(node.process_id) + ", port " + Hex(node.port);
    const HWND window = WindowFromPort(node.port);
    DWORD owner = 0;
    if (IsWindow(window)) GetWindowThreadProcessId(window, &owner);
    if (owner != 0 && owner == node.process_id) {
      report.Ok(check, which + ": its window is alive");
    } else if (owner != 0) {
      report.Problem(check, which + ": its port is a window of process " +
                                std::to_string(owner) + ", not of the node's");
    } else {
      const bool alive = CProcessUtil::IsProcessAlive3(node.process_id);
      report.Problem(check, which + ": its window is gone, a stale record (its process " +
                                (alive ? "still runs" : "has ended") + ")");
    }
  }
}

// Asks the service a question over UDP through the DLL's web client.
void CheckUdpPort(Report& report, const ServiceView& view, const std::string& group,
                  ClientLibrary& library, bool loaded) {
  const std::string check = "UDP port";
  if (!view.port_registry) {
    report.Problem(check, "the client-server registry of group " + group +
                              " does not exist: web clients find no service");
    return;
  }
  if (view.udp_port == 0) {
    report.Problem(check, "none recorded in group " + group +
                              ": web clients cannot reach the service");
    return;
  }
  const std::string port = std::to_string(view.udp_port);
  if (!loaded) {
    report.Problem(check, port + ": not asked, orvlumenclient.dll does not load");
    return;
  }
  IOrvWebStateClient* client = library.create_web();
  if (client == nullptr) {
    report.Problem(check, port + ": not asked, orvCreateWebStateClient returned null");
    return;
  }
  unsigned int value = 0;
  char data[1024];
  char text[80];
  unsigned int size = sizeof text;
  const uint32_t timeout = CommandTraits<kCmdWebGetLoginState>::kAnswerTimeoutMs;
  const ULONGLONG start = GetTickCount64();
  const int answered = client->GetLoginState(kProbeName, &value, data, text, &size);
  const ULONGLONG took = GetTickCount64() - start;
  library.release_web(client);
  if (answered) {
    report.Ok(check, port + ": the service answers there (web GetLoginState in " +
                         std::to_string(took) + " ms)");
  } else {
    report.Problem(check, port + ": no answer within " + std::to_string(timeout) +
                              " ms: the process that recorded it is gone or does not listen");
  }
}

// Takes the lock `name` as a client would, and gives it back at once.
void CheckLock(Report& report, const std::string& check, const std::string& name,
               uint32_t timeout_ms) {
  const std::string limit = "time-out " + std::to_string(timeout_ms) + " ms";
  ScopedHandle existing(OpenEventA(SYNCHRONIZE, FALSE, name.c_str()));
  if (!existing) {
    report.Ok(check, "not created yet: no process uses this registry");
    return;
  }
  RegistryLock lock;
  if (!lock.Create(name)) {
    report.Problem(check, "cannot be opened (error " + std::to_string(GetLastError()) + ")");
    return;
  }
  const ULONGLONG start = GetTickCount64();
  const RegistryLock::Entry entry = lock.Acquire(timeout_ms);
  const ULONGLONG took = GetTickCount64() - start;
  if (entry == RegistryLock::kEntered) {
    lock.Release();
    report.Ok(check, "taken in " + std::to_string(took) + " ms (" + limit + ")");
  } else if (entry == RegistryLock::kTakenOver) {
    lock.Release();
    report.Ok(check, "taken over in " + std::to_string(took) +
                         " ms from a holder that died holding it (" + limit + ")");
  } else if (entry == RegistryLock::kTimedOut) {
    report.Problem(check, "not taken within " + std::to_string(timeout_ms) +
                              " ms: another process holds it, or died holding it; every "
                              "client that needs it fails meanwhile");
  } else {
    report.Problem(check, "the wait failed (error " + std::to_string(GetLastError()) + ")");
  }
}

// Each lock is tried with the time-out of the client that takes it: the state
// client's node for its registries, the web client's node for the port lookup.
void CheckLocks(Report& report, const std::string& group) {
  CheckLock(report, "node registry lock", group + "@" + CNodeDataManager::kLockSuffix,
            kStateRegistryLockTimeoutMs);
  CheckLock(report, "user-data lock", group + "@" + CUserDataManager::kLockSuffix,
            kStateRegistryLockTimeoutMs);
  for (uint32_t number = 0; number < 3; ++number) {
    char name[128];
    CGroupDataManager::EventName(number, name);
    char check[40];
    std::snprintf(check, sizeof check, "group directory lock %02u", number);
    CheckLock(report, check, name, kStateRegistryLockTimeoutMs);
  }
  CheckLock(report, "client-server lock", group + "@" + CClientServerDataManager::kLockSuffix,
            kClientServerLockTimeoutMs);
}

// The file's bytes, or false when there is none.
bool ReadSmallFile(const std::wstring& path, std::string* content) {
  ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return false;
  char buffer[256];
  DWORD got = 0;
  content->clear();
  // The DLL reads no more than 64 bytes; the rest only makes the name wrong.
  if (ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) content->assign(buffer, got);
  return true;
}

std::string Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char day[16];
  std::snprintf(day, sizeof day, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
  return day;
}

void CheckLogs(Report& report) {
  const std::wstring folder = PathBesideExe(std::wstring());
  const std::wstring config_path = folder + L"log.config";
  std::string content;
  const bool present = ReadSmallFile(config_path, &content);
  const LogConfigVerdict verdict = JudgeLogConfig(present ? &content : nullptr);
  const std::string text = LogConfigText(verdict, present ? &content : nullptr);
  const std::string check = "log.config";
  if (verdict.kind == LogConfigVerdict::kAbsent || verdict.kind == LogConfigVerdict::kLevel) {
    report.Ok(check, text);
  } else {
    report.Problem(check, WideToUtf8(config_path.c_str()) + ": " + text);
  }
  if (verdict.level == 0) {
    report.Note("logs", "none are written");
    return;
  }
  const std::string day = WideToUtf8((folder + L"logs\\").c_str()) + Today() + "\\";
  report.Note("logs", day + "orvlumenclient.dll_<pid>.log (every line that passes the level) "
                            "and orvlumenclient.dll_<pid>_imp.log (warnings and worse): a pair "
                            "per process, a folder per day");
}

}  // namespace

bool RunDoctorCommand(CommandContext& context) {
  if (!context.args.empty()) return Fail(context, kExitUsage, context.usage);
  const std::string group = kServiceGroupName;
  Report report;
  ClientLibrary library;
  bool loaded = false;
  CheckLibrary(report, library, &loaded);
  CheckMutex(report);
  const ServiceView view = ReadServiceView(group);
  CheckServiceNodes(report, view, group);
  CheckUdpPort(report, view, group, library, loaded);
  CheckLocks(report, group);
  CheckLogs(report);
  if (report.Problems() == 0) {
    context.out = report.Text();
    return true;
  }
  // The whole report goes to the output; the error line only counts.
  context.out = report.Text();
  return Fail(context, kExitFailed, "doctor: " + std::to_string(report.Problems()) +
                                        (report.Problems() == 1 ? " problem" : " problems"));
}

}  // namespace orv
