#include "ppnet/light_responser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "base/address_bits.h"
#include "base/little_endian.h"
#include "ppnet/proc_node.h"
#include "registry/node_data_manager.h"
#include "registry/robust_group_data_manager.h"
#include "support/node_helper_process.h"
#include "support/restarted_helpers.h"
#include "support/trace_capture.h"

namespace orv {

namespace {


// Stands in for the node so that a test can see which user data the responder passed on.
class RecordingNode : public CProcNode {
 public:
  // Receiver thread, or the test thread that calls the responder directly.
  void OnReceiveMessage(const uint8_t* data, uint32_t length) override {
    // Copies the bytes, so a test can still compare them after the record buffer is gone.
    received.emplace_back(data, data + length);
  }
  std::vector<std::vector<uint8_t>> received;
};

// Formats an address the way the expected trace lines show it: eight lower-case hex digits, so a
// null pointer gives 00000000.
std::string Hex(const void* p) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", AddressBits(p));
  return text;
}

// A record buffer: the 8-byte header, then the given words, padded with
// zeros to `size` bytes (one spare byte behind it, so short sizes stay short).
std::vector<uint8_t> Record(uint32_t id, std::vector<uint32_t> words, size_t size) {
  // Sized for the header and all words even when `size` is smaller, so the stores below stay
  // inside the buffer. Record(0x1002, {7}, 11) allocates 8 + 4 + 1 = 13 bytes, writes the word at
  // offsets 8 to 11, and the final resize cuts the record to 11.
  std::vector<uint8_t> bytes(std::max<size_t>(size, 8 + 4 * words.size()) + 1, 0);
  StoreU32(bytes.data(), id);
  StoreU32(bytes.data() + 4, 0xFFFFFFFFu);
  for (size_t i = 0; i < words.size(); ++i) StoreU32(bytes.data() + 8 + 4 * i, words[i]);
  bytes.resize(size);
  return bytes;
}

// The node id the fixture gives the responder. Records must name it as protector, and own requests
// must name it as protege.
const uint32_t kOwnId = 500;

// Records every timer the responder starts and stops (and still starts and
// stops it). The handlers run on the test thread here, or in Start and Stop.
class TimerRecordingResponder : public CLightResponser {
 public:
  // One timer call. The equality operator lets a test compare a whole sequence, order included.
  struct Call {
    bool start;
    uint32_t id;
    uint32_t milliseconds;  // 0 for a stop
    bool operator==(const Call& other) const {
      return start == other.start && id == other.id && milliseconds == other.milliseconds;
    }
  };
  static Call Started(uint32_t id, uint32_t ms) { return {true, id, ms}; }
  static Call Stopped(uint32_t id) { return {false, id, 0}; }

  // The calls since the last Take.
  std::vector<Call> Take() {
    std::vector<Call> taken;
    // The swap leaves calls_ empty, so each expectation covers just the calls made since the
    // previous one.
    taken.swap(calls_);
    return taken;
  }

 protected:
  void _StartTimer(uint32_t id, uint32_t milliseconds) override {
    // Recorded before the base class runs, so the list keeps the order in which the responder
    // asked.
    calls_.push_back(Started(id, milliseconds));
    CLightResponser::_StartTimer(id, milliseconds);
  }
  void _StopTimer(uint32_t id) override {
    calls_.push_back(Stopped(id));
    CLightResponser::_StopTimer(id);
  }

 private:
  // Has no lock: tests read it after the handler, Start or Stop they called has returned.
  std::vector<Call> calls_;
};

using Calls = std::vector<TimerRecordingResponder::Call>;
// Short names for the two factories, so that expected call lists read as a sequence of events.
const auto Started = &TimerRecordingResponder::Started;
const auto Stopped = &TimerRecordingResponder::Stopped;

// GoogleTest finds this by argument lookup and uses it in failure messages. A recorded {true,
// 1001, 100} prints as "start 1001 every 100 ms", a stop of 1004 as "stop 1004".
void PrintTo(const TimerRecordingResponder::Call& call, std::ostream* out) {
  *out << (call.start ? "start " : "stop ") << call.id;
  if (call.start) *out << " every " << call.milliseconds << " ms";
}

// The responder is declared after the node, base data and registries it holds pointers to, so it
// is destroyed before them. Keep that order when adding members, because its destructor ends the
// receiver thread that uses them.
class LightResponserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base.node_id = kOwnId;
    base.module = 0x7201;
    base.process_id = GetCurrentProcessId();
    ASSERT_TRUE(responder.Init(&node, &base, &registry, &groups));
  }
  int Receive(const std::vector<uint8_t>& bytes) {
    return responder.OnReciveData(bytes.data(), (uint32_t)bytes.size(), 0);
  }
  // A protection record is 20 bytes: the 8-byte header, then protege id, protector id and the
  // protege's process id at offsets 8, 12 and 16.
  std::vector<uint8_t> Protection(uint32_t protege, uint32_t protector, uint32_t pid) {
    return Record(0x1001, {protege, protector, pid}, 20);
  }
  // Checks that a refused input left no trace in the state: no protege, no protector and no user
  // data handed to the node.
  void ExpectUnchanged() {
    EXPECT_TRUE(responder.Proteges().empty());
    EXPECT_EQ(responder.ProtectorId(), 0u);
    EXPECT_TRUE(node.received.empty());
  }
  void TearDown() override {
    window.Stop();
    registry.Clear();
  }
  // The port of a window of this process, started on first use: a port a
  // record of this process may announce.
  uint32_t OwnPort() {
    if (window.Window() == nullptr) {
      // EXPECT rather than ASSERT, because a fatal GoogleTest assertion cannot be used in a
      // function that returns a value.
      EXPECT_TRUE(window.Start());
    }
    return window.Port();
  }

  RecordingNode node;
  NodeBaseData base;
  CNodeDataManager registry;
  CRobustGroupDataManager groups;
  TimerRecordingResponder responder;
  CMessageWndReceiver window;
};

// Each case leaves out a different one of the four pointers. The trace line prints all four, so it
// also shows which one was null.
TEST(LightResponserInit, RefusesAMissingPointer) {
  RecordingNode node;
  NodeBaseData base;
  CNodeDataManager registry;
  CRobustGroupDataManager groups;
  struct Case {
    CProcNode* node;
    NodeBaseData* base;
    CNodeDataManager* registry;
    CRobustGroupDataManager* groups;
  } cases[] = {{nullptr, &base, &registry, &groups},
               {&node, nullptr, &registry, &groups},
               {&node, &base, nullptr, &groups},
               {&node, &base, &registry, nullptr}};
  for (const Case& c : cases) {
    // A fresh capture per case, so a line from an earlier case cannot satisfy this one.
    TraceCapture cap(kTraceTrace);
    CLightResponser responder;
    EXPECT_FALSE(responder.Init(c.node, c.base, c.registry, c.groups));
    EXPECT_TRUE(cap.Has("[!PP-LR-I!] Invaild Data," + Hex(c.node) + "," + Hex(c.base) + "," +
                        Hex(c.registry) + "," + Hex(c.groups) + "\n"));
  }
}

TEST_F(LightResponserTest, RefusesShortRecordsAndUnknownRecordIds) {
  TraceCapture cap(kTraceTrace);
  EXPECT_EQ(responder.OnReciveData(nullptr, 20, 0), 0);
  EXPECT_TRUE(cap.Has("[!PP-LR-ORD!] Invalid Data,00000000,20\n"));
  // One byte less than the 8-byte header, so even the record id may not be read.
  const std::vector<uint8_t> seven = Record(0x1001, {}, 7);
  EXPECT_EQ(Receive(seven), 0);
  EXPECT_TRUE(cap.Has("[!PP-LR-ORD!] Invalid Data," + Hex(seven.data()) + ",7\n"));
  // Mostly direct neighbours of the known ids 0x1001, 0x1002 and 0xF000. The payload is that of a
  // protection record, which leaves the id as the reason for the refusal.
  const uint32_t unknown[] = {0x1003, 0, 0xF001, 0x1000};
  for (uint32_t id : unknown) {
    EXPECT_EQ(Receive(Record(id, {1, kOwnId, 1}, 20)), 0);
    EXPECT_TRUE(cap.Has("[!PP-LR-ORD!] Unknown ID = " + std::to_string(id) + "\n"));
  }
  ExpectUnchanged();
}

TEST_F(LightResponserTest, RefusesRecordsOfTheWrongLength) {
  const uint32_t pid = GetCurrentProcessId();
  // Exact lengths are required: 20 for protection, 12 for a heartbeat, and 14013 for user data (8
  // header bytes, a 4-byte count, 14001 data bytes). The last two cases have the right length but
  // a count that is too large: 14002 is one over the limit, and 0xFFFFFFFF would wrap to 11 if 12
  // were added to it in 32 bits.
  struct Case {
    std::vector<uint8_t> bytes;
    const char* line;  // after the record's address
  } cases[] = {
      {Record(0x1001, {7, kOwnId, pid}, 19), "[!PP-LR-ORCPP!] Invalid data,%s,19\n"},
      {Record(0x1001, {7, kOwnId, pid}, 21), "[!PP-LR-ORCPP!] Invalid data,%s,21\n"},
      {Record(0x1002, {7}, 11), "[!PP-LR-ORHB!] Invalid Data,%s,11\n"},
      {Record(0x1002, {7}, 13), "[!PP-LR-ORHB!] Invalid Data,%s,13\n"},
      {Record(0xF000, {3}, 14012), nullptr},
      {Record(0xF000, {3}, 14014), nullptr},
      {Record(0xF000, {14002}, 14013), nullptr},
      {Record(0xF000, {0xFFFFFFFFu}, 14013), nullptr},
  };
  for (const Case& c : cases) {
    TraceCapture cap(kTraceTrace);
    // The dispatcher answers 1 for a known record id, whatever its handler did.
    EXPECT_EQ(Receive(c.bytes), 1);
    char line[128];
    // A null `line` marks a user data case, whose trace line also carries the node's address.
    if (c.line) {
      std::snprintf(line, sizeof line, c.line, Hex(c.bytes.data()).c_str());
    } else {
      std::snprintf(line, sizeof line, "[!PP-HR-OUR!] Invalid Data,%s,%s,%u\n",
                    Hex(&node).c_str(), Hex(c.bytes.data()).c_str(), (unsigned)c.bytes.size());
    }
    EXPECT_TRUE(cap.Has(line)) << line;
  }
  ExpectUnchanged();
}

TEST_F(LightResponserTest, HandsUserDataUpToTheRecordsDataBytesToTheNode) {
  // The largest count allowed. Data starts at offset 12 and ends at 12 + 14001 - 1 = 14012, so the
  // two marks below sit on the first and last data byte and would expose a shift by one.
  std::vector<uint8_t> full = Record(0xF000, {14001}, 14013);
  full[12] = 'a';
  full[14012] = 'z';
  EXPECT_EQ(Receive(full), 1);
  // Stored little-endian, 0x00636261 becomes the bytes 'a', 'b', 'c', 0. The count of 3 leaves out
  // the zero, although the record itself keeps its full fixed length.
  std::vector<uint8_t> small = Record(0xF000, {3, 0x00636261}, 14013);
  EXPECT_EQ(Receive(small), 1);
  ASSERT_EQ(node.received.size(), 2u);
  ASSERT_EQ(node.received[0].size(), 14001u);
  EXPECT_EQ(node.received[0].front(), 'a');
  EXPECT_EQ(node.received[0].back(), 'z');
  EXPECT_EQ(node.received[1], (std::vector<uint8_t>{'a', 'b', 'c'}));
}

TEST_F(LightResponserTest, RefusesAProtectionRecordNamingAnotherProtector) {
  TraceCapture cap(kTraceTrace);
  // Returns 1 because the record id is known; the refusal shows in the trace line, which gives the
  // named protector and then the node's own id.
  EXPECT_EQ(Receive(Protection(7, kOwnId + 1, GetCurrentProcessId())), 1);
  EXPECT_TRUE(cap.Has("[!PP-LR-ORCPP!] 501,500\n"));
  ExpectUnchanged();
}

TEST_F(LightResponserTest, LogsUnknownTimerIdsAndRunsTheFourTimers) {
  TraceCapture cap(kTraceTrace);
  // 1000 and 1005 lie just outside the valid range 1001 to 1004. 2001 is the window timer id
  // belonging to 1001, and it is refused because OnTimer expects caller ids.
  const uint32_t unknown[] = {0, 1000, 1005, 2001};
  for (uint32_t id : unknown) {
    EXPECT_EQ(responder.OnTimer(id), 0);
    EXPECT_TRUE(cap.Has("[!PP-LR-OT!] Unknown ID = " + std::to_string(id) + "\n"));
  }
  // Before the node has joined a group the registry-bound timers wait.
  EXPECT_EQ(responder.OnTimer(1001), 1);
  EXPECT_TRUE(cap.Has("[!PP-LR-OTHB!] Data NOT Ready\n"));
  EXPECT_EQ(responder.OnTimer(1002), 1);
  EXPECT_TRUE(cap.Has("[!PP-LR-OTP!] Data NOT Ready\n"));
  EXPECT_EQ(responder.OnTimer(1003), 1);
  EXPECT_EQ(responder.OnTimer(1004), 1);
  ExpectUnchanged();
}

TEST_F(LightResponserTest, RefusesOwnRequestsThatAreShortUnknownOrNotItsOwn) {
  TraceCapture cap(kTraceTrace);
  const std::vector<uint8_t> four = Record(0x1001, {}, 4);
  EXPECT_EQ(responder.OnRequest(four.data(), 4), 0);
  EXPECT_TRUE(cap.Has("[!PP-LR-OR!] Invalid Data," + Hex(four.data()) + ",4\n"));
  // A heartbeat (0x1002 is 4098) is accepted from OnReciveData but is no request a process may
  // post to itself.
  const std::vector<uint8_t> beat = Record(0x1002, {kOwnId}, 12);
  EXPECT_EQ(responder.OnRequest(beat.data(), 12), 0);
  EXPECT_TRUE(cap.Has("[!PP-LR-OR!] Unknown ID = 4098\n"));
  const std::vector<uint8_t> longer = Record(0x1001, {kOwnId, 9, 1}, 24);
  EXPECT_EQ(responder.OnRequest(longer.data(), 24), 0);
  EXPECT_TRUE(cap.Has("[!PP-LR-ORQPP!] Invalid data," + Hex(longer.data()) + ",24," +
                      Hex(&registry) + "\n"));
  const uint32_t pid = GetCurrentProcessId();
  // Well formed and addressed to this node, so the uninitialised registry is what stops it.
  const std::vector<uint8_t> own = Protection(kOwnId, 9, pid);
  EXPECT_EQ(responder.OnRequest(own.data(), 20), 0);
  EXPECT_TRUE(cap.Has("[!PP-LR-ORQRPR!] Data NOT Ready\n"));

  // With the registry ready, the requests below get as far as the comparison of node id and
  // process id. Each one has a single wrong value, and the trace prints given id, own id, given
  // process id, own process id.
  ASSERT_TRUE(registry.Init("ORVTLRESP1", 1000));
  const std::vector<uint8_t> other_node = Protection(kOwnId + 3, 9, pid);
  responder.OnRequest(other_node.data(), 20);
  const std::vector<uint8_t> other_pid = Protection(kOwnId, 9, pid + 4);
  responder.OnRequest(other_pid.data(), 20);
  const std::string p = std::to_string(pid);
  EXPECT_TRUE(cap.Has("[!PP-LR-ORQPP!] 503,500," + p + "," + p + "\n"));
  EXPECT_TRUE(cap.Has("[!PP-LR-ORQPP!] 500,500," + std::to_string(pid + 4) + "," + p + "\n"));
  ExpectUnchanged();
}

// A protege is remembered only when the port its registry record announces
// is a window of the process the record names.
TEST_F(LightResponserTest, RemembersAProtegeOnlyWhenItsProcessOwnsItsPort) {
  ASSERT_TRUE(registry.Init("ORVTLRESP2", 1000));
  // A second real process with its own window, needed to get a port that this process does not
  // own.
  NodeHelperProcess other({L"--group", L"-", L"--module", L"7202"});
  ASSERT_TRUE(other.Started());
  const uint32_t own_pid = GetCurrentProcessId();
  const uint32_t own_port = OwnPort();

  // Insert takes the id by reference, so the asserts below check that the requested ids were kept
  // before the cases rely on them.
  uint32_t ours = 0x1111, theirs = 0x2222, mixed = 0x3333;
  ASSERT_TRUE(registry.Insert(0x7301, own_pid, own_port, ours));
  ASSERT_TRUE(registry.Insert(0x7302, other.Pid(), other.Port(), theirs));
  ASSERT_TRUE(registry.Insert(0x7303, own_pid, other.Port(), mixed));
  ASSERT_EQ(ours, 0x1111u);
  ASSERT_EQ(mixed, 0x3333u);

  struct Case {
    uint32_t protege;
    uint32_t pid;
    // The port the trace line must show: the one from the registry record, or 0 when there is no
    // record.
    uint32_t port;
  } refused[] = {
      {ours, other.Pid(), own_port},      // our window, another process named
      {mixed, own_pid, other.Port()},     // its record announces another process's window
      {0x4444, own_pid, 0},               // no record
  };
  for (const Case& c : refused) {
    TraceCapture cap(kTraceTrace);
    EXPECT_EQ(Receive(Protection(c.protege, kOwnId, c.pid)), 1);
    char line[96];
    std::snprintf(line, sizeof line, "[!PP-LR-ORCPP!] Invalid Data,%08x,%08x,%08x\n", c.protege,
                  c.pid, c.port);
    EXPECT_TRUE(cap.Has(line)) << line;
    EXPECT_TRUE(responder.Proteges().empty());
  }

  EXPECT_EQ(Receive(Protection(ours, kOwnId, own_pid)), 1);
  EXPECT_EQ(Receive(Protection(theirs, kOwnId, other.Pid())), 1);
  // A repeated announcement is harmless because the proteges form a set; the result still has two
  // entries.
  EXPECT_EQ(Receive(Protection(ours, kOwnId, own_pid)), 1);  // a second announcement
  EXPECT_EQ(responder.Proteges(), (std::set<uint32_t>{ours, theirs}));

  // Proteges whose records left the registry are dropped on the next check;
  // with none left the check logs the count 0.
  ASSERT_TRUE(registry.Remove(ours));
  ASSERT_TRUE(registry.Remove(theirs));
  TraceCapture cap(kTraceTrace);
  EXPECT_EQ(responder.OnTimer(CLightResponser::TIMER_PROTECT), 1);
  // The number of proteges before the check drops those without a record; esize is the number
  // after it.
  EXPECT_TRUE(cap.Has("[!PP-LR-OTP!] bsize = 2\n"));
  EXPECT_TRUE(cap.Has("[!PP-LR-OTP!] esize = 0\n"));
  EXPECT_TRUE(cap.Has("[!PP-LR-OTP!] 0\n"));
  EXPECT_TRUE(responder.Proteges().empty());

}

TEST_F(LightResponserTest, StopForgetsProtectorAndProtegesWhoseTimersItEnds) {
  ASSERT_TRUE(registry.Init("ORVTLRESP4", 1000));
  uint32_t protege = 0x1212;
  ASSERT_TRUE(registry.Insert(0x7304, GetCurrentProcessId(), OwnPort(), protege));
  EXPECT_EQ(Receive(Protection(protege, kOwnId, GetCurrentProcessId())), 1);
  // The request is accepted although 0x5555 has no registry record. A missing protector is noticed
  // later, on a heartbeat tick.
  const std::vector<uint8_t> own = Protection(kOwnId, 0x5555, GetCurrentProcessId());
  responder.OnRequest(own.data(), 20);
  ASSERT_EQ(responder.ProtectorId(), 0x5555u);
  ASSERT_EQ(responder.Proteges().size(), 1u);

  base.port = 0;  // never started: Stop does nothing
  EXPECT_TRUE(responder.Stop());
  EXPECT_EQ(responder.ProtectorId(), 0x5555u);
  // Any non-zero port makes Stop act, even though no receiver thread was started in this test.
  base.port = 0x1234;
  EXPECT_TRUE(responder.Stop());
  EXPECT_EQ(responder.ProtectorId(), 0u);
  EXPECT_TRUE(responder.Proteges().empty());
}

TEST_F(LightResponserTest, ForgetsAProtectorThatLeftTheRegistry) {
  ASSERT_TRUE(registry.Init("ORVTLRESP3", 1000));
  const std::vector<uint8_t> own = Protection(kOwnId, 0x5555, GetCurrentProcessId());
  EXPECT_EQ(responder.OnRequest(own.data(), 20), 0);
  EXPECT_EQ(responder.ProtectorId(), 0x5555u);

  TraceCapture cap(kTraceTrace);
  // The tick looks up the protector's record, finds none and resets the id to 0, so a later
  // request can set a new protector.
  EXPECT_EQ(responder.OnTimer(CLightResponser::TIMER_HEARTBEAT), 1);
  EXPECT_TRUE(cap.Has("[!PP-LR-OTHB!] GetData Failed,0,0\n"));
  EXPECT_EQ(responder.ProtectorId(), 0u);
}

// Start runs the group keep-alive (60 s) and the node clean-up (600 s);
// Stop ends the timers that run, no others. The two protection timers keep
// their default periods without options.
TEST_F(LightResponserTest, StartRunsTheTwoSlowTimersAndStopEndsThoseThatRun) {
  uint32_t port = 0;
  ASSERT_TRUE(responder.Start(nullptr, &port));
  EXPECT_EQ(responder.Take(), (Calls{Started(1003, 60000), Started(1004, 600000)}));
  EXPECT_EQ(responder.HeartbeatInterval(), 100u);
  EXPECT_EQ(responder.ProtectInterval(), 500u);
  base.port = port;
  EXPECT_TRUE(responder.Stop());
  EXPECT_EQ(responder.Take(), (Calls{Stopped(1004), Stopped(1003)}));

  // With a protector the heartbeat runs too, and Stop ends it as well.
  ASSERT_TRUE(responder.Start(nullptr, &port));
  base.port = port;
  responder.Take();
  ASSERT_TRUE(registry.Init("ORVTLRESP9", 1000));
  uint32_t protector = 0x6668;
  ASSERT_TRUE(registry.Insert(0x7309, GetCurrentProcessId(), OwnPort(), protector));
  const std::vector<uint8_t> request = Protection(kOwnId, protector, GetCurrentProcessId());
  responder.OnRequest(request.data(), 20);
  EXPECT_EQ(responder.Take(), (Calls{Stopped(1001), Started(1001, 100)}));
  EXPECT_TRUE(responder.Stop());
  EXPECT_EQ(responder.Take(), (Calls{Stopped(1004), Stopped(1003), Stopped(1001)}));
}

// The heartbeat timer starts (every 100 ms) with the first protector only; a
// request naming another protector keeps it running; it stops when the
// protector has left the registry.
TEST_F(LightResponserTest, TheHeartbeatTimerRunsFromTheFirstProtectorUntilItLeaves) {
  ASSERT_TRUE(registry.Init("ORVTLRESP5", 1000));
  uint32_t protector = 0x6666;
  ASSERT_TRUE(registry.Insert(0x7305, GetCurrentProcessId(), OwnPort(), protector));
  const uint32_t pid = GetCurrentProcessId();

  const std::vector<uint8_t> first = Protection(kOwnId, protector, pid);
  responder.OnRequest(first.data(), 20);
  // A start is preceded by a stop of the same id, so the expected list has two calls for one
  // start.
  EXPECT_EQ(responder.Take(), (Calls{Stopped(1001), Started(1001, 100)}));
  // 0x6667 is deliberately not in the registry. It replaces the first protector without touching
  // the running timer, and the next tick then finds it absent.
  const std::vector<uint8_t> absent = Protection(kOwnId, 0x6667, pid);
  responder.OnRequest(absent.data(), 20);
  EXPECT_EQ(responder.Take(), Calls{}) << "not restarted for a second protector";
  EXPECT_EQ(responder.ProtectorId(), 0x6667u);

  EXPECT_EQ(responder.OnTimer(CLightResponser::TIMER_HEARTBEAT), 1);
  EXPECT_EQ(responder.Take(), Calls{Stopped(1001)}) << "its protector is not in the registry";
  EXPECT_EQ(responder.ProtectorId(), 0u);

  // The protector id is 0 again, so this request counts as a first protector and starts the timer
  // once more.
  responder.OnRequest(first.data(), 20);
  EXPECT_EQ(responder.Take(), (Calls{Stopped(1001), Started(1001, 100)}));
  EXPECT_EQ(responder.OnTimer(CLightResponser::TIMER_HEARTBEAT), 1);
  EXPECT_EQ(responder.Take(), Calls{}) << "a protector in the registry gets its heartbeat";
}

// The protect timer starts (every 500 ms) with the first protege only, runs
// while any protege has a record, and stops when the last one has left.
TEST_F(LightResponserTest, TheProtectTimerRunsFromTheFirstProtegeUntilTheLastLeaves) {
  ASSERT_TRUE(registry.Init("ORVTLRESP6", 1000));
  const uint32_t pid = GetCurrentProcessId();
  uint32_t first = 0x7171, second = 0x7272;
  // Both records announce the same window. That is enough here, because the check compares the
  // port's owner with the process id, not one protege with another.
  ASSERT_TRUE(registry.Insert(0x7306, pid, OwnPort(), first));
  ASSERT_TRUE(registry.Insert(0x7307, pid, OwnPort(), second));

  EXPECT_EQ(Receive(Protection(first, kOwnId, pid)), 1);
  EXPECT_EQ(responder.Take(), (Calls{Stopped(1002), Started(1002, 500)}));
  EXPECT_EQ(Receive(Protection(first, kOwnId, pid)), 1);
  EXPECT_EQ(Receive(Protection(second, kOwnId, pid)), 1);
  EXPECT_EQ(responder.Take(), Calls{}) << "not restarted for further announcements";

  // Removing the records one at a time separates the two outcomes: the first tick drops 0x7171 and
  // keeps the timer for 0x7272, and the second empties the set and stops it.
  ASSERT_TRUE(registry.Remove(first));
  EXPECT_EQ(responder.OnTimer(CLightResponser::TIMER_PROTECT), 1);
  EXPECT_EQ(responder.Take(), Calls{}) << "one protege is left";
  EXPECT_EQ(responder.Proteges(), std::set<uint32_t>{second});
  ASSERT_TRUE(registry.Remove(second));
  EXPECT_EQ(responder.OnTimer(CLightResponser::TIMER_PROTECT), 1);
  EXPECT_EQ(responder.Take(), Calls{Stopped(1002)});
}

// A protege whose process died is restarted and leaves the protege set;
// when it was the last one the protect timer stops.
TEST_F(LightResponserTest, TheProtectTimerStopsWhenItsLastProtegeIsRestarted) {
  ASSERT_TRUE(registry.Init("ORVTLRESP7", 1000));
  // Ends the helper's restarted copy too (it lists itself in this log).
  RestartedHelpers processes(L"ORV_NODE_HELPER_PIDS", L"node_helper.exe");
  NodeHelperProcess helper({L"--group", L"-", L"--module", L"7308"},
                           {L"--group", L"-", L"--module", L"7308", L"--no-stdin"});
  ASSERT_TRUE(helper.Started());
  uint32_t protege = 0x7373;
  // Carries the helper's real process id and port; otherwise the announcement below would be
  // refused by the port owner check.
  ASSERT_TRUE(registry.Insert(0x7308, helper.Pid(), helper.Port(), protege));
  EXPECT_EQ(Receive(Protection(protege, kOwnId, helper.Pid())), 1);
  EXPECT_EQ(responder.Take(), (Calls{Stopped(1002), Started(1002, 500)}));

  ASSERT_TRUE(helper.Kill());  // its record stays behind, live
  EXPECT_EQ(responder.OnTimer(CLightResponser::TIMER_PROTECT), 1);
  // The restarted copy comes up asynchronously, so the test waits for its entry in the log instead
  // of checking at once.
  EXPECT_TRUE(processes.WaitLoggedCount(2, 10000)) << "the helper and its restarted copy";
  // A restarted protege is not kept in the set, so the empty set ends the timer just as it does
  // when the last record is removed.
  EXPECT_TRUE(responder.Proteges().empty());
  EXPECT_EQ(responder.Take(), Calls{Stopped(1002)});
}

}  // namespace

}  // namespace orv
