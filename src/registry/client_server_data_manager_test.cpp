/*
 * Drives the client side of the port registry against real kernel objects, with child processes in
 * the part of the service. Tests that open a segment make up their own group name, so they share
 * neither segment nor lock with each other. The helper process either records a port and exits, or
 * signals ready and stays until its quit event is set, and a test waits for ready before it relies
 * on the helper's state. Because Find returns 0 both for no port and for a time-out, several tests
 * also look at the captured trace.
 */
#include "registry/client_server_data_manager.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/scoped_handle.h"
#include "support/child_process.h"
#include "support/registry_lock_helper_process.h"
#include "support/trace_capture.h"

namespace orv {

namespace {

// The process id keeps parallel test runs apart and the counter keeps tests within one run apart:
// in process 4120 the first call gives "ORVTESTCS-4120-1". Not guarded against concurrent calls,
// so call it from the test thread.
std::string UniqueGroup() {
  static int serial = 0;
  return "ORVTESTCS-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++serial);
}

// Widens byte by byte, which is right only for ASCII; the names and numbers passed here are plain
// ASCII.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Ready and quit events for a helper that stays until told to go.
class HelperSignals {
 public:
  // The members are initialised in the order they are declared, so name_ has to stay above the two
  // handles whose event names are built from it. Both events are manual-reset and start
  // unsignalled, so a signal given before the other side begins to wait is not lost.
  HelperSignals()
      : name_("ORVTESTCS-SIGNAL-" + std::to_string(GetCurrentProcessId()) + "-" +
              std::to_string(++serial_)),
        ready_(CreateEventA(nullptr, TRUE, FALSE, (name_ + "-ready").c_str())),
        quit_(CreateEventA(nullptr, TRUE, FALSE, (name_ + "-quit").c_str())) {}
  // A failed ASSERT leaves the test early without reaching Quit, so the destructor signals as well
  // and the helper is still told to go. Setting an event that is already set changes nothing.
  ~HelperSignals() { SetEvent(quit_.Get()); }
  std::vector<std::wstring> Arguments() const {
    return {Wide(name_ + "-ready"), Wide(name_ + "-quit")};
  }
  // False after 20 seconds without a signal, so a helper that never comes up fails the test
  // instead of hanging it.
  bool WaitReady() { return WaitForSingleObject(ready_.Get(), 20000) == WAIT_OBJECT_0; }
  void Quit() { SetEvent(quit_.Get()); }

 private:
  static int serial_;
  std::string name_;
  ScopedHandle ready_;
  ScopedHandle quit_;
};
int HelperSignals::serial_ = 0;

// port_registry_helper <mode> <group> <ready> <quit>, up and ready.
bool StartHelper(ChildProcess& helper, HelperSignals& signals, const wchar_t* mode,
                 const std::string& group, const std::vector<std::wstring>& more = {}) {
  // Extra arguments go between the group and the event names. The service test, for instance,
  // passes: service, the group, 40404, the ready name, the quit name.
  std::vector<std::wstring> arguments = {mode, Wide(group)};
  arguments.insert(arguments.end(), more.begin(), more.end());
  for (const std::wstring& signal : signals.Arguments()) arguments.push_back(signal);
  // WaitReady runs only if the process started; otherwise the full 20 seconds would be spent on a
  // signal nobody can give.
  return helper.Start(L"port_registry_helper.exe", arguments) && signals.WaitReady();
}

TEST(ClientServerDataManager, LockSuffixHoldsTenDoubleQuotes) {
  const std::string lock = CClientServerDataManager::kLockSuffix;
  EXPECT_EQ(lock.size(), 173u);
  EXPECT_EQ(std::count(lock.begin(), lock.end(), '"'), 10);
  // The size and the quote count above give a quick hint at what went wrong; this comparison pins
  // down every character. Client and service meet only through the event name, so one differing
  // character would give them two separate locks.
  EXPECT_EQ(lock,
            "MAROORV-PNETLIB-1.4.6-F87B7C397FE44389B4D9E852891E5E0F-\"MAROORV-PNETLIB-\"\"1.4.6-"
            "F87B7C397FE44389B4D9E852891E5E0F\"\"-\"\"PROCNETLIB_CLIENTSERVER_DATA_NAME\"\"-"
            "CSSHAREDDATA\"-CSLOCK");
}

TEST(ClientServerDataManager, ClientBeforeServiceReadsZeroThenTheRecordedPort) {
  const std::string group = UniqueGroup();
  CClientServerDataManager registry;
  // No other process has this group yet, so Init creates the segment, and the registry keeps it
  // open while the recording helpers come and go.
  ASSERT_TRUE(registry.Init(group.c_str(), 200));
  EXPECT_TRUE(registry.IsOpen());
  EXPECT_EQ(registry.Find(), 0u);
  // The "service" process takes the same event, named with the quotes.
  ASSERT_EQ(ChildProcess::Run(L"port_registry_helper.exe", {L"record", Wide(group), L"50123"}), 0);
  EXPECT_EQ(registry.Find(), 50123u);
  // A service that comes back on another port is followed.
  ASSERT_EQ(ChildProcess::Run(L"port_registry_helper.exe", {L"record", Wide(group), L"50999"}), 0);
  EXPECT_EQ(registry.Find(), 50999u);
}

// The helper stays alive with the segment open, so Init finds an existing segment. Reading 40404
// afterwards shows that attaching checked the header and did not initialise the segment again,
// which would have reset the port to 0.
TEST(ClientServerDataManager, ServiceBeforeClientIsAttachedAndChecked) {
  const std::string group = UniqueGroup();
  HelperSignals signals;
  ChildProcess service;
  ASSERT_TRUE(StartHelper(service, signals, L"service", group, {L"40404"}));
  CClientServerDataManager registry;
  ASSERT_TRUE(registry.Init(group.c_str(), 200));
  EXPECT_TRUE(registry.IsOpen());
  EXPECT_EQ(registry.Find(), 40404u);
  signals.Quit();
  EXPECT_EQ(service.ExitCodeAfter(20000), 0);
}

TEST(ClientServerDataManager, LockHeldByTheServiceTimesOutAfter200Ms) {
  const std::string group = UniqueGroup();
  CClientServerDataManager registry;
  // Init comes before the holder starts, so the only wait for the held lock is the one in Find
  // that is being measured.
  ASSERT_TRUE(registry.Init(group.c_str(), 200));
  HelperSignals signals;
  ChildProcess holder;
  ASSERT_TRUE(StartHelper(holder, signals, L"hold", group));
  {
    TraceCapture cap(kTraceTrace);
    const DWORD start = GetTickCount();
    EXPECT_EQ(registry.Find(), 0u);
    // The limit is 150 and not 200 because GetTickCount moves in steps of roughly 10 to 16 ms, and
    // a measured wait can come out short. The unsigned subtraction stays right even if the counter
    // wraps in between.
    EXPECT_GE(GetTickCount() - start, 150u);
    EXPECT_TRUE(cap.Has("[!P-NDM-RD!] time out\n"));
  }
  signals.Quit();
  EXPECT_EQ(holder.ExitCodeAfter(20000), 0);
  ASSERT_EQ(ChildProcess::Run(L"port_registry_helper.exe", {L"record", Wide(group), L"1234"}), 0);
  // The earlier time-out leaves nothing behind: once the holder has gone, the same registry object
  // takes the lock and reads the new port.
  EXPECT_EQ(registry.Find(), 1234u);
}

// The port word of the group's segment, written by hand as a process that is
// halfway through writing it would leave it.
void WritePortBytes(const std::string& group, const uint8_t* bytes, size_t count) {
  // Must be put together just as the manager does it, group, "@" and suffix, or the open below
  // finds no mapping.
  const std::string name = group + "@" + CClientServerDataManager::kDataSuffix;
  ScopedHandle mapping(OpenFileMappingA(FILE_MAP_WRITE, FALSE, name.c_str()));
  ASSERT_TRUE(mapping);
  uint8_t* view = static_cast<uint8_t*>(MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, 4096));
  ASSERT_NE(view, nullptr);
  // The port is the fifth 32-bit word, hence offset 16, lowest byte first. A count below 4 leaves
  // the upper bytes as they were, which is how a half-written port is made.
  std::memcpy(view + 16, bytes, count);
  UnmapViewOfFile(view);
}

TEST(ClientServerDataManager, KnownPortIsReadWithoutTheLockUntilTheWordChanges) {
  const std::string group = UniqueGroup();
  CClientServerDataManager registry;
  ASSERT_TRUE(registry.Init(group.c_str(), 200));
  ASSERT_EQ(ChildProcess::Run(L"port_registry_helper.exe", {L"record", Wide(group), L"50123"}), 0);
  EXPECT_EQ(registry.Find(), 50123u);  // locked

  HelperSignals signals;
  ChildProcess holder;
  ASSERT_TRUE(StartHelper(holder, signals, L"hold", group));
  {
    TraceCapture cap(kTraceTrace);
    // The word holds what the locked read returned: no wait for the holder.
    EXPECT_EQ(registry.Find(), 50123u);
    EXPECT_FALSE(cap.Has("[!P-NDM-RD!] time out\n"));
    // 50123 (0xC3CB) on its way to 50999 (0xC737), one byte written: the
    // mixed value is no port anyone recorded, so the locked read is taken.
    const uint8_t half[1] = {0x37};
    // Only the low byte changes: CB C3 becomes 37 C3, which is 0xC337 or 49975, neither the old
    // port nor the new one.
    WritePortBytes(group, half, sizeof half);
    // The holder still has the lock, so Find gives up and returns 0 and the mixed 49975 never
    // reaches the caller.
    EXPECT_EQ(registry.Find(), 0u);
    EXPECT_TRUE(cap.Has("[!P-NDM-RD!] time out\n"));
  }
  signals.Quit();
  EXPECT_EQ(holder.ExitCodeAfter(20000), 0);

  // A restart on another port, and a withdrawal, change the word.
  ASSERT_EQ(ChildProcess::Run(L"port_registry_helper.exe", {L"record", Wide(group), L"50999"}), 0);
  EXPECT_EQ(registry.Find(), 50999u);
  EXPECT_EQ(registry.Find(), 50999u);
  // Recording 0 withdraws the port, as 0 is the value that stands for none.
  ASSERT_EQ(ChildProcess::Run(L"port_registry_helper.exe", {L"record", Wide(group), L"0"}), 0);
  EXPECT_EQ(registry.Find(), 0u);
  ASSERT_EQ(ChildProcess::Run(L"port_registry_helper.exe", {L"record", Wide(group), L"50123"}), 0);
  EXPECT_EQ(registry.Find(), 50123u);
}

// The lock of the longest group name an event name allows (259 characters
// with the quoted suffix): a holder of ours killed inside it is taken over
// after the 200 ms time-out.
TEST(ClientServerDataManager, LockOfTheLongestGroupNameIsTakenOverFromAKilledHolder) {
  std::string group = UniqueGroup();
  // One character is kept for the "@": 259 - 1 - 173 leaves 85 for the group. The unique part is
  // shorter than that, so resize only appends and the name stays unique.
  group.resize(259 - 1 - std::strlen(CClientServerDataManager::kLockSuffix), 'G');
  ASSERT_EQ((group + "@" + CClientServerDataManager::kLockSuffix).size(), 259u);
  CClientServerDataManager registry;
  ASSERT_TRUE(registry.Init(group.c_str(), 200));
  ASSERT_TRUE(registry.IsOpen());
  // The helper takes the event under its full kernel name, so it holds the very lock that the
  // registry's Find will ask for.
  RegistryLockHelperProcess holder("holdlock", group + "@" + CClientServerDataManager::kLockSuffix,
                                   {});
  ASSERT_TRUE(holder.WaitReady());
  // Fetched while the process is still running; the take-over trace checked below has to name this
  // id.
  const DWORD holder_pid = holder.Pid();
  holder.Kill();

  TraceCapture cap(kTraceTrace);
  const DWORD start = GetTickCount();
  // This 0 means that no port was recorded yet, not that the lock failed: the trace must show the
  // take-over and no time-out.
  EXPECT_EQ(registry.Find(), 0u);
  EXPECT_GE(GetTickCount() - start, 180u);
  EXPECT_TRUE(cap.Has("[!P-RL-A!] taken over,pid = " + std::to_string(holder_pid) + "\n"));
  EXPECT_FALSE(cap.Has("[!P-NDM-RD!] time out\n"));
  // Left properly after the take-over: the service side gets in at once.
  ASSERT_EQ(ChildProcess::Run(L"port_registry_helper.exe", {L"record", Wide(group), L"4321"}), 0);
  EXPECT_EQ(registry.Find(), 4321u);
}

TEST(ClientServerDataManager, ForeignSegmentUnderTheNameFailsInit) {
  struct Case {
    const char* what;
    uint32_t offset;
    uint32_t value;
  };
  // Each case replaces one header word and leaves the others as written below, so a failed Init
  // can be put down to that word.
  const Case cases[] = {
      {"magic", 0, 0x50504E44}, {"version", 4, 0x20002}, {"size word", 12, 8192}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string group = UniqueGroup();
    const std::string mapping_name =
        group + "@" + CClientServerDataManager::kDataSuffix;
    // The handle stays open to the end of the loop body. A mapping lives only while something
    // refers to it, so without the handle Init would find no segment and create a good one.
    ScopedHandle mapping(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            4096, mapping_name.c_str()));
    ASSERT_TRUE(mapping);
    uint8_t* view = static_cast<uint8_t*>(MapViewOfFile(mapping.Get(), FILE_MAP_WRITE, 0, 0, 4096));
    ASSERT_NE(view, nullptr);
    const uint32_t header[5] = {0x50504353, 0x20001, 0, 4096, 77};
    // Stores each word lowest byte first. Word 3, for example, is 4096 or 0x1000 and fills bytes
    // 12 to 15 with 00 10 00 00.
    for (int w = 0; w < 5; ++w)
      for (int b = 0; b < 4; ++b) view[w * 4 + b] = static_cast<uint8_t>(header[w] >> (8 * b));
    // Runs after the whole header is in place, since it overwrites one of its words.
    for (int b = 0; b < 4; ++b) view[c.offset + b] = static_cast<uint8_t>(c.value >> (8 * b));
    UnmapViewOfFile(view);

    TraceCapture cap(kTraceTrace);
    CClientServerDataManager registry;
    EXPECT_FALSE(registry.Init(group.c_str(), 200));
    EXPECT_FALSE(registry.IsOpen());
    EXPECT_TRUE(cap.Has("[!P-SMB-I!] check failed\n"));
  }
}

TEST(ClientServerDataManager, NotCarriedOverToAnotherGroupAndSafeWithoutInit) {
  CClientServerDataManager unopened;
  // With no Init there is no segment to read, and Find reports that as 0 like any other missing
  // port.
  EXPECT_EQ(unopened.Find(), 0u);
  CClientServerDataManager registry;
  const std::string first = UniqueGroup();
  ASSERT_TRUE(registry.Init(first.c_str(), 200));
  EXPECT_TRUE(registry.Init(first.c_str(), 200));  // same name: nothing to do
  const std::string second = UniqueGroup();
  // An object that is already open cannot change groups, because _Merge refuses to carry the old
  // segment over. Use a new object for another group.
  EXPECT_FALSE(registry.Init(second.c_str(), 200));
}

}  // namespace

}  // namespace orv
