#include "doctor.h"

#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/meeting_point.h"
#include "base/module_path.h"
#include "base/scoped_handle.h"
#include "diag/string_convert.h"
#include "log_config.h"
#include "message/command_table.h"
#include "orv_version.h"
#include "process/process_util.h"
#include "registry/client_server_data_manager.h"
#include "registry/group_data_manager.h"
#include "registry/node_data_manager.h"
#include "registry/registry_lock.h"
#include "registry/user_data_manager.h"
#include "segment_text.h"
#include "service_state.h"
#include "toolkit/client_library.h"
#include "toolkit/load_failure.h"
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
    return lines_ + (problems_ == 0
                         ? "no problems found\n"
                         : std::to_string(problems_) +
                               (problems_ == 1 ? " problem found\n" : " problems found\n"));
  }

 private:
  // Pads the status to six columns so that the check names line up under each other: "ok" gets
  // four spaces and "FAIL" gets two. Six characters and the terminating zero take 7 of the 8
  // bytes; a status of more than seven letters would be cut.
  void Add(const char* status, const std::string& check, const std::string& text) {
    char head[8];
    std::snprintf(head, sizeof head, "%-6s", status);
    lines_ += head + check + ": " + text + "\n";
  }

  std::string lines_;
  int problems_ = 0;
};

std::string Hex(uint32_t value) { return Hex32(value); }

// What the FAILs about a missing or broken service say to do.
constexpr char kStartService[] =
    "for development start the SDK's reference service, bin\\orv-state-service.exe (stop it "
    "with orv-state-service.exe --stop <pid>)";
constexpr char kRestartService[] =
    "end that service (orv-state-service.exe --stop <pid>, or end its process) and start it "
    "again";

bool IsFile(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The SDK archive whose DLL a program of `machine` takes.
std::string ArchiveFor(uint16_t machine) {
  return std::string("orvlumenclient-") + ORV_VERSION_STRING +
         (machine == 0x8664 ? "-win64" : "-win32");
}

// Which archive's DLL to put beside the program, for every FAIL about it.
std::string TakeTheDll(uint16_t machine) {
  const std::string what =
      machine == 0 ? "bin\\orvlumenclient.dll of the " + ArchiveFor(0x14c) +
                         " archive for a 32-bit program, of the " + ArchiveFor(0x8664) +
                         " archive for a 64-bit one"
                   : "bin\\orvlumenclient.dll of the " + ArchiveFor(machine) + " archive";
  return "put " + what + " beside the program (the one file of the SDK a game ships)";
}

// Where the doctor looks: a game's folder with the programs in it that use
// the DLL, or orvctl's own folder, where orvctl itself is the program.
struct Target {
  std::wstring folder;                 // with its last backslash
  std::vector<std::wstring> programs;  // full paths
  bool own = false;
};

// PATH as the user gave it: a program (its folder is searched), a folder
// (each .exe in it is a program), or empty (beside orvctl).
bool ResolveTarget(const std::string& path, Target* target, std::string* error) {
  if (path.empty()) {
    target->own = true;
    target->folder = PathBesideExe(std::wstring());
    wchar_t self[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
    if (length > 0 && length < MAX_PATH) target->programs.push_back(self);
    return true;
  }
  wchar_t full[MAX_PATH];
  const std::wstring wide = Utf8ToWide(path.c_str());
  const DWORD length = GetFullPathNameW(wide.c_str(), MAX_PATH, full, nullptr);
  const DWORD attributes =
      length > 0 && length < MAX_PATH ? GetFileAttributesW(full) : INVALID_FILE_ATTRIBUTES;
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    *error = path + ": no such program or folder";
    return false;
  }
  std::wstring name(full);
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    target->folder = name.substr(0, name.find_last_of(L"\\/") + 1);
    target->programs.push_back(name);
    return true;
  }
  if (name.back() != L'\\') name += L'\\';
  target->folder = name;
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW((name + L"*.exe").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        target->programs.push_back(name + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  return true;
}

// The DLL beside the target's programs: there, of their bitness, its imports
// found, and (when it is of orvctl's bitness) loaded with its exports.
// `library` holds it loaded on success.
void CheckLibrary(Report& report, const Target& target, ClientLibrary& library, bool* loaded) {
  const std::string check = "orvlumenclient.dll";
  const std::wstring dll = target.folder + L"orvlumenclient.dll";
  const std::string shown = WideToUtf8(dll.c_str());
  *loaded = false;
  std::string error;
  if (target.own) {
    // orvctl's own DLL: loaded as its commands load it, with the same reason
    // when it does not.
    *loaded = library.Load(dll, &error);
    if (*loaded) {
      report.Ok(check, shown + " loads (" + (kOwnMachine == 0x8664 ? "64-bit" : "32-bit") + ")");
    } else {
      report.Problem(check, error);
    }
    return;
  }
  // The programs' machines; the first one names the archive to take.
  uint16_t wanted = 0;
  std::vector<std::pair<std::wstring, uint16_t>> programs;
  for (const std::wstring& program : target.programs) {
    PeImports image;
    ReadPeFile(program, &image);
    if (image.machine == 0) continue;
    programs.emplace_back(program, image.machine);
    if (wanted == 0) wanted = image.machine;
  }
  if (!IsFile(dll)) {
    report.Problem(check, shown + ": no such file: " + TakeTheDll(wanted));
    return;
  }
  PeImports imports;
  if (!ReadPeFile(dll, &imports) && imports.machine == 0) {
    report.Problem(check, shown + ": not a Windows DLL: " + TakeTheDll(wanted));
    return;
  }
  for (const auto& program : programs) {
    if (program.second == imports.machine) continue;
    report.Problem(check, shown + " is a " + MachineName(imports.machine) + " DLL and " +
                              WideToUtf8(program.first.c_str()) + " a " +
                              MachineName(program.second) +
                              " program: Windows does not load it into that program (it ends "
                              "at start with status 0xc000007b, or its LoadLibrary fails with "
                              "error 193); " +
                              TakeTheDll(program.second));
    return;
  }
  const std::string missing = MissingImport(dll);
  if (!missing.empty()) {
    report.Problem(check, shown + ": it needs " + missing +
                              ", which is not found (looked beside it, in the system folders "
                              "and on PATH)");
    return;
  }
  const std::string bits = imports.machine == 0x8664 ? "64-bit" : "32-bit";
  const std::string of = programs.empty()
                             ? "; no program (.exe) in the folder to compare its bitness with"
                             : ", as " + WideToUtf8(programs.front().first.c_str()) + " needs";
  if (imports.machine != kOwnMachine) {
    report.Ok(check, shown + ": " + MachineName(imports.machine) + " DLL, its imports found" + of +
                         " (not loaded: this orvctl is " + MachineName(kOwnMachine) +
                         ", the orvctl of the " + ArchiveFor(imports.machine) +
                         " archive loads it)");
    return;
  }
  *loaded = library.Load(dll, &error);
  if (*loaded) {
    report.Ok(check, shown + " loads (" + bits + ")" + of);
  } else {
    report.Problem(check, error);
  }
}

void CheckMutex(Report& report) {
  if (ServiceMutexHeld()) {
    report.Ok("service mutex", "held: the state service's host program runs");
  } else {
    report.Problem("service mutex",
                   std::string("absent: the state service is not running (IsServerAlive "
                               "answers 0); ") +
                       kStartService);
  }
}

void CheckServiceNodes(Report& report, const ServiceView& view, const std::string& group) {
  const std::string check = "service node";
  if (!view.node_registry) {
    report.Problem(check, "the node registry of group " + group +
                              " does not exist: no node of the network runs; " + kStartService);
    return;
  }
  if (view.service_nodes.empty()) {
    report.Problem(check, "none of module " + Hex(kServiceModule) + " is registered in group " +
                              group + ": state clients reach no service; " + kStartService);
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
      report.Problem(check, which + ": its port is a window of process " + std::to_string(owner) +
                                ", not of the node's: a stale record; " + kRestartService);
    } else {
      const bool alive = CProcessUtil::IsProcessAlive3(node.process_id);
      report.Problem(check, which + ": its window is gone, a stale record (its process " +
                                (alive ? "still runs" : "has ended") + "); " + kRestartService);
    }
  }
}

// The slots of other nodes (clients) marked live whose process has ended: a
// client that was never released, or a process killed. The service's own
// records are judged above.
void CheckNodeSlots(Report& report, const ServiceView& view) {
  const std::string check = "node slots";
  if (!view.node_registry) {
    report.Ok(check, "no node registry, no slot in use");
    return;
  }
  size_t stale = 0;
  for (const auto& entry : view.used_slots) {
    const NodeRecord& node = entry.second;
    if (node.module == kServiceModule || node.state != 0 || node.process_id == 0 ||
        CProcessUtil::IsProcessAlive3(node.process_id)) {
      continue;
    }
    ++stale;
    report.Problem("node slot " + std::to_string(entry.first),
                   "id " + Hex(node.node_id) + ", module " + Hex(node.module) + ", pid " +
                       std::to_string(node.process_id) +
                       ": marked live, but its process has ended: a program that ended without "
                       "giving its client back (orvReleaseStateClient), or was killed; a "
                       "running node's clean-up frees the slot within 600 s; release every "
                       "client before the program ends");
  }
  if (stale == 0) {
    report.Ok(check, std::to_string(view.used_slots.size()) +
                         " in use, none marked live for a process that has ended");
  }
}

// Whether some process holds the UDP port on 127.0.0.1: a socket of ours
// cannot take it then. True when in doubt.
bool UdpPortTaken(uint32_t port) {
  if (port == 0 || port > 0xFFFF) return true;
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return true;
  bool taken = true;
  const SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  if (probe != INVALID_SOCKET) {
    BOOL exclusive = TRUE;
    setsockopt(probe, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
               sizeof exclusive);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    taken = bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0;
    closesocket(probe);
  }
  WSACleanup();
  return taken;
}

// Asks the service a question over UDP through the DLL's web client.
void CheckUdpPort(Report& report, const ServiceView& view, const std::string& group,
                  ClientLibrary& library, bool loaded) {
  const std::string check = "UDP port";
  if (!view.port_registry) {
    report.Problem(check, "the client-server registry of group " + group +
                              " does not exist: web clients find no service; " + kStartService);
    return;
  }
  if (view.udp_port == 0) {
    report.Problem(check, "none recorded in group " + group +
                              ": web clients cannot reach the service; " + kStartService);
    return;
  }
  const std::string port = std::to_string(view.udp_port);
  if (!UdpPortTaken(view.udp_port)) {
    report.Problem(check, port +
                              ": recorded, but no process listens there: the service that "
                              "recorded it has ended; " +
                              kStartService);
    return;
  }
  if (!loaded) {
    report.Problem(check, port + ": not asked, no orvlumenclient.dll of this orvctl's bitness "
                                 "loads: put the DLL of orvctl's own SDK beside orvctl");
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
                              " ms: the process that recorded it is gone or does not listen; " +
                              kRestartService);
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
                              "client that needs it fails meanwhile; end the process that hangs "
                              "holding it (orvctl nodes lists the group's processes)");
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
  // The sharing flags let other processes go on writing, renaming or deleting the file while it is
  // read here.
  ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  // The result tells only whether the file could be opened. When the read fails, the caller still
  // gets true, with `content` empty; a longer file is cut to its first 256 bytes.
  if (!file) return false;
  char buffer[256];
  DWORD got = 0;
  content->clear();
  // The DLL reads no more than 64 bytes; the rest only makes the name wrong.
  if (ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) content->assign(buffer, got);
  return true;
}

// Local time, not UTC, with zeros in front: month 3 and day 5 become "03" and "05". CheckLogs uses
// the text as a folder name, so the format has to stay the same as that of the log folders.
std::string Today() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char day[16];
  std::snprintf(day, sizeof day, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
  return day;
}

// Whether a file can be made in `folder`: a probe file is made and removed
// at once. `error` gets the system's reason when not.
bool CanMakeFileIn(const std::wstring& folder, DWORD* error) {
  const std::wstring probe =
      folder + L"orvctl-doctor-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  ScopedHandle file(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (!file) *error = GetLastError();
  return file.Valid();
}

// Why the DLL could not write logs\<day>\ in `folder`; empty when it can.
std::string LogsUnwritable(const std::wstring& folder, const std::string& day) {
  DWORD error = 0;
  const std::wstring logs = folder + L"logs";
  const DWORD attributes = GetFileAttributesW(logs.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    // The DLL makes the folder when it loads.
    if (CanMakeFileIn(folder, &error)) return "";
    return "the program's folder takes no new file (error " + std::to_string(error) + ")";
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return "a file named logs stands in its place";
  const std::wstring today = logs + L"\\" + Utf8ToWide(day.c_str());
  const DWORD day_attributes = GetFileAttributesW(today.c_str());
  if (day_attributes != INVALID_FILE_ATTRIBUTES && !(day_attributes & FILE_ATTRIBUTE_DIRECTORY))
    return "a file named logs\\" + day + " stands in the day's folder's place";
  const std::wstring into = day_attributes == INVALID_FILE_ATTRIBUTES ? logs : today;
  if (CanMakeFileIn(into + L"\\", &error)) return "";
  return WideToUtf8(into.c_str()) + " takes no new file (error " + std::to_string(error) + ")";
}

void CheckLogs(Report& report, const std::wstring& folder) {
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
  const std::string logs = WideToUtf8((folder + L"logs\\").c_str());
  const std::string why = LogsUnwritable(folder, Today());
  if (!why.empty()) {
    report.Problem("logs", logs + " cannot be written: " + why +
                               "; the DLL then writes no log at all: let the program's user "
                               "write in its folder (or remove what is in the way)");
    return;
  }
  report.Ok("logs", logs + Today() +
                        "\\orvlumenclient.dll_<pid>.log (every line that passes "
                        "the level) and orvlumenclient.dll_<pid>_imp.log (warnings and worse): a "
                        "pair per process, a folder per day");
}

}  // namespace

bool RunDoctorCommand(CommandContext& context) {
  if (context.args.size() > 1) return Fail(context, kExitUsage, context.usage);
  Target target;
  std::string error;
  if (!ResolveTarget(context.args.empty() ? std::string() : context.args[0], &target, &error))
    return Fail(context, kExitUsage, "doctor: " + error);
  const std::string group = kServiceGroupName;
  Report report;
  ClientLibrary library;
  bool loaded = false;
  CheckLibrary(report, target, library, &loaded);
  // The web probe needs a DLL of orvctl's bitness: the one beside orvctl
  // when the game's is of the other, or does not load.
  ClientLibrary own;
  const bool own_loaded = !loaded && !target.own && own.Load(&error);
  CheckMutex(report);
  const ServiceView view = ReadServiceView(group);
  CheckServiceNodes(report, view, group);
  CheckUdpPort(report, view, group, loaded ? library : own, loaded || own_loaded);
  CheckNodeSlots(report, view);
  CheckLocks(report, group);
  CheckLogs(report, target.folder);
  // The whole report goes to the output; the error line only counts.
  context.out = report.Text();
  if (report.Problems() == 0) return true;
  return Fail(context, kExitFailed,
              "doctor: " + std::to_string(report.Problems()) +
                  (report.Problems() == 1 ? " problem" : " problems"));
}

}  // namespace orv
