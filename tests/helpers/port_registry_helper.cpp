// Test helper: plays the state service's side of the client-server port
// registry, written against the kernel names and the layout directly (no
// library code), so the tests show that both sides meet on the same objects.
//   port_registry_helper record <group> <port>
//       take the lock, write the port into the existing segment, leave.
//   port_registry_helper service <group> <port> <ready event> <quit event>
//       create (or attach to) the segment, write header and port under the
//       lock, signal ready, wait for quit.
//   port_registry_helper hold <group> <ready event> <quit event>
//       take the lock, signal ready, keep it until quit.
// Exit code 0 on success.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace orv {

namespace {

const char kDataSuffix[] =
    "@MAROORV-PNETLIB-1.4.6-F87B7C397FE44389B4D9E852891E5E0F-PROCNETLIB_CLIENTSERVER_DATA_NAME-"
    "CSSHAREDDATA";
const char kLockSuffix[] =
    "@MAROORV-PNETLIB-1.4.6-F87B7C397FE44389B4D9E852891E5E0F-\"MAROORV-PNETLIB-\"\"1.4.6-"
    "F87B7C397FE44389B4D9E852891E5E0F\"\"-\"\"PROCNETLIB_CLIENTSERVER_DATA_NAME\"\"-"
    "CSSHAREDDATA\"-CSLOCK";

void Put32(unsigned char* p, unsigned v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

int Record(const std::string& group, unsigned port) {
  HANDLE lock = OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, (group + kLockSuffix).c_str());
  if (!lock) return 2;
  if (WaitForSingleObject(lock, 5000) != WAIT_OBJECT_0) return 3;
  HANDLE mapping = OpenFileMappingA(FILE_MAP_WRITE, FALSE, (group + kDataSuffix).c_str());
  int code = 4;
  if (mapping) {
    if (void* view = MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 4096)) {
      Put32(static_cast<unsigned char*>(view) + 16, port);
      UnmapViewOfFile(view);
      code = 0;
    }
    CloseHandle(mapping);
  }
  SetEvent(lock);
  CloseHandle(lock);
  return code;
}

int Service(const std::string& group, unsigned port, const char* ready, const char* quit) {
  HANDLE lock = CreateEventA(nullptr, FALSE, TRUE, (group + kLockSuffix).c_str());
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096,
                                      (group + kDataSuffix).c_str());
  const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
  if (!lock || !mapping) return 2;
  unsigned char* view = static_cast<unsigned char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 4096));
  if (!view) return 3;
  if (WaitForSingleObject(lock, 5000) != WAIT_OBJECT_0) return 4;
  if (created) {
    std::memset(view, 0, 4096);
    Put32(view, 0x50504353);
    Put32(view + 4, 0x20001);
    Put32(view + 12, 4096);
  }
  Put32(view + 16, port);
  SetEvent(lock);
  HANDLE ready_event = OpenEventA(EVENT_MODIFY_STATE, FALSE, ready);
  HANDLE quit_event = OpenEventA(SYNCHRONIZE, FALSE, quit);
  if (!ready_event || !quit_event) return 5;
  SetEvent(ready_event);
  WaitForSingleObject(quit_event, 30000);
  return 0;
}

int Hold(const std::string& group, const char* ready, const char* quit) {
  HANDLE lock = OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, (group + kLockSuffix).c_str());
  if (!lock) return 2;
  if (WaitForSingleObject(lock, 5000) != WAIT_OBJECT_0) return 3;
  HANDLE ready_event = OpenEventA(EVENT_MODIFY_STATE, FALSE, ready);
  HANDLE quit_event = OpenEventA(SYNCHRONIZE, FALSE, quit);
  if (!ready_event || !quit_event) return 5;
  SetEvent(ready_event);
  WaitForSingleObject(quit_event, 30000);
  SetEvent(lock);
  return 0;
}

}  // namespace

int PortRegistryHelperMain(int argc, char** argv) {
  if (argc < 3) return 1;
  const std::string command = argv[1];
  const std::string group = argv[2];
  if (command == "record" && argc == 4) return Record(group, std::strtoul(argv[3], nullptr, 10));
  if (command == "service" && argc == 6)
    return Service(group, std::strtoul(argv[3], nullptr, 10), argv[4], argv[5]);
  if (command == "hold" && argc == 5) return Hold(group, argv[3], argv[4]);
  return 1;
}

}  // namespace orv

int main(int argc, char** argv) {
  return orv::PortRegistryHelperMain(argc, argv);
}
