// orv_bench's concurrency and start-up-at-once kinds: N caller processes
// (orv_bench.exe itself, started with --caller) calling in a loop at the same
// time against one service, beside N raw callers of one raw echo (the
// benchmark's bench_echo.exe). Each caller kind:
//   state        GetLoginState3 of one started state client
//   raw-state    a raw WM_COPYDATA ping-pong of GetLoginState3's sizes,
//                the pong sent from the echo's handler
//   raw-state-worker  the same, the pong sent from the echo's worker
//   web          the web GetLoginState of one started web client
//   raw-udp      a raw UDP ping-pong of its datagrams
//   start-state  a state client created, its first GetLoginState3, released
//   start-raw-state  a new thread's message-only window, one raw ping-pong
//                    to it, the thread ended (the floor of start-state)
//   start-web    a web client created, its first GetLoginState, released
//   start-raw-udp    a new socket on 127.0.0.1, one raw UDP ping-pong, closed
// A caller says "ready" once set up (a client made and warmed up), then on
// each "run <ms> <event> <file>" line waits for that named event, calls for
// <ms> milliseconds, writes each call's microseconds (doubles) into <file>
// and prints "done <calls> <failures>"; "quit" ends it.
// The parent's side runs on its calling thread only.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "frame_sizes.h"
#include "latency_report.h"
#include "support/child_process.h"

namespace orv {

// The accounts the benchmark sets before it measures: a state client's, a
// web client's, and the one whose answers the service fills to full size.
constexpr char kBenchName1[] = "bench-player";
constexpr char kBenchName2[] = "bench-game";
constexpr char kBenchWebName[] = "bench-web";
constexpr char kBenchFullName[] = "bench-full";

// What a caller needs to know: the echo's window (its port number) and UDP
// port, and the frame sizes of its raw round trips.
struct CallerSetup {
  uint32_t echo_window_port = 0;
  uint16_t echo_udp_port = 0;
  ExchangeSizes state;  // GetLoginState3's
  ExchangeSizes web;    // the web GetLoginState's
};

// The child's side: `kind` as above; the rest of its command line is
// CallerArguments' text. Returns the exit code.
int RunCaller(const std::string& kind, int argc, char** argv);
std::vector<std::wstring> CallerArguments(const std::string& kind, const CallerSetup& setup);

// Caller processes of one kind, started once and run with 1, 2, 4, ... of
// them at a time.
class CallerGroup {
 public:
  CallerGroup(std::string kind, std::string name, std::string panel, bool floor)
      : kind_(std::move(kind)), name_(std::move(name)), panel_(std::move(panel)), floor_(floor) {}
  ~CallerGroup() { Quit(); }

  // Starts `count` callers and waits for each one's "ready"; false with a
  // reason when one does not come.
  bool Start(int count, const CallerSetup& setup, std::string* error);
  // The first `callers` of them call for `ms` milliseconds at once; their
  // calls per second together and the percentiles of all their calls.
  bool Run(int callers, int ms, int run, ThroughputPoint* point, std::string* error);
  void Quit();

 private:
  std::string kind_, name_, panel_;
  bool floor_;
  std::vector<std::unique_ptr<ChildProcess>> children_;
  int runs_ = 0;
};

}  // namespace orv
