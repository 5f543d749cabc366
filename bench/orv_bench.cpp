// orv_bench: round trips of the two clients against the reference state
// service, each beside the raw floor of its transport with frames of the same
// sizes, and the CPU time of idle clients. Prints figures; judges nothing.
//   usage: orv_bench [--iterations N]     (default 2000)
// Starts orv-state-service.exe from its own folder unless a service runs.
#include <winsock2.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "client_session.h"
#include "echo_peer.h"
#include "frame_sizes.h"
#include "idle_cpu.h"
#include "latency_stats.h"
#include "read_only_segment.h"
#include "registry/client_server_data_layout.h"
#include "registry/client_server_data_manager.h"
#include "support/state_service_process.h"

namespace orv {

namespace {

const char kName1[] = "bench-player";
const char kName2[] = "bench-game";
const char kWebName[] = "bench-web";
const char kText[] = "bench text";
// Untimed calls made of each kind first, so that first-use costs stay out of the samples.
constexpr int kWarmUp = 50;
constexpr DWORD kIdleMs = 5000;

// The counter's frequency is fixed while the system runs, so it is read once. For example, 250
// ticks at 10,000,000 per second give 25 microseconds.
double MicrosecondsSince(const LARGE_INTEGER& start) {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart - start.QuadPart) * 1e6 /
         static_cast<double>(frequency.QuadPart);
}

// One kind of round trip being measured.
struct Timed {
  Timed(std::string name_in, std::function<bool()> call_in)
      : name(std::move(name_in)), call(std::move(call_in)) {}
  std::string name;
  std::function<bool()> call;
  // Microseconds of the calls that succeeded; MeasureInTurns moves them out when it makes the
  // summary.
  std::vector<double> samples;
  int failures = 0;
  LatencySummary summary;
};

// `iterations` timed calls of each after a warm-up, taken in turns so that
// the load of the machine weighs on all of them alike; failed calls are
// counted and left out of the figures.
void MeasureInTurns(int iterations, std::vector<Timed*> kinds) {
  for (Timed* kind : kinds) {
    for (int i = 0; i < kWarmUp; ++i) kind->call();
    // Room for every sample is set aside before timing starts, so that push_back does not
    // reallocate between timed calls.
    kind->samples.reserve(iterations);
  }
  for (int i = 0; i < iterations; ++i) {
    for (Timed* kind : kinds) {
      LARGE_INTEGER start;
      QueryPerformanceCounter(&start);
      const bool ok = kind->call();
      // The clock is read before the result is looked at, which keeps the bookkeeping below out of
      // the figure.
      const double us = MicrosecondsSince(start);
      if (ok) kind->samples.push_back(us); else ++kind->failures;
    }
  }
  for (Timed* kind : kinds) kind->summary = Summarize(std::move(kind->samples));
}

void Print(const std::string& line) { std::printf("%s\n", line.c_str()); }

void PrintMeasured(const Timed& kind) {
  Print("  " + SummaryLine(kind.name, kind.summary) +
        (kind.failures ? "   " + std::to_string(kind.failures) + " failed" : ""));
}

// Widens byte by byte, which holds for ASCII alone, where the UTF-16 code unit equals the byte.
std::u16string Utf16(const char* ascii) {
  std::u16string text;
  for (const char* p = ascii; *p; ++p) text += static_cast<char16_t>(*p);
  return text;
}

// The service's UDP port in the group's client-server registry, 0 if none.
uint32_t RecordedServicePort() {
  ReadOnlySegment segment;
  std::string error;
  if (!segment.Open(std::string("GROUPQUICK200@") + CClientServerDataManager::kDataSuffix,
                    client_server_data::kSegmentSize, client_server_data::CheckHeader,
                    "client-server registry", &error)) {
    // The reason is dropped: 0 makes the caller report that no port is recorded and skip the web
    // client's calls.
    return 0;
  }
  return client_server_data::ReadPort(segment.Reader());
}

// Joins the sizes for printing: {1400, 600} gives "1400+600", and an empty list gives an empty
// string.
std::string Sizes(const std::vector<uint32_t>& datagrams) {
  std::string text;
  for (uint32_t size : datagrams) text += (text.empty() ? "" : "+") + std::to_string(size);
  return text;
}

}  // namespace

// Returns 2 for bad arguments and 1 when the first state session cannot be opened. From there on a
// missing service, client or raw peer only drops its own figures, and the result is 0.
int OrvBenchMain(int argc, char** argv) {
  int iterations = 2000;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) {
      // atoi gives 0 for text that is not a number, which the range check below then turns down.
      iterations = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: orv_bench [--iterations N]\n");
      return 2;
    }
  }
  if (iterations < 10 || iterations > 1000000) {
    std::fprintf(stderr, "orv_bench: --iterations takes 10 to 1000000\n");
    return 2;
  }
  // Unbuffered, so that each line shows at once even when the output goes to a pipe or a file.
  setvbuf(stdout, nullptr, _IONBF, 0);
  // Winsock has to be started in a process before its first socket call.
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);

  std::string error;
  std::printf("orv_bench: %d timed round trips per figure after %d warm-up calls\n\n", iterations,
              kWarmUp);

  // A service that runs already is used; otherwise the benchmark starts one.
  std::unique_ptr<StateServiceProcess> service;
  {
    // The probe lives in this block alone, so it is gone before the measured clients open and does
    // not add to the idle figure.
    StateSession probe;
    if (!probe.Open(&error)) {
      std::fprintf(stderr, "orv_bench: %s\n", error.c_str());
      return 1;
    }
    if (!probe->IsServerAlive()) {
      service = std::make_unique<StateServiceProcess>();
      if (service->WaitReady(20000)) {
        std::printf("started orv-state-service.exe\n\n");
      } else {
        // The reason is asked of the process object, so this has to come before the reset below.
        error = !service->Started()      ? "cannot start orv-state-service.exe beside the benchmark"
                : service->StillRunning() ? "orv-state-service.exe printed no ready line in time"
                                          : "orv-state-service.exe ended before it was ready";
        service.reset();
        std::printf("no state service: %s; the library figures are skipped\n\n", error.c_str());
      }
    }
  }

  // Held by pointer so that it can be destroyed before the idle measurement while the clients live
  // on.
  auto echo = std::make_unique<EchoPeer>();
  const bool have_echo = echo->Start(&error);
  if (!have_echo) std::printf("no raw floor: %s\n\n", error.c_str());

  // Both clients open before the first measurement and stay open through the idle one, which also
  // prints the two error texts. Being declared after the service, they are destroyed before it.
  StateSession state;
  std::string state_error;
  const bool state_started = state.Open(&state_error);
  WebSession web;
  std::string web_error;
  const bool web_started = web.Open(&web_error);

  // State client over WM_COPYDATA. Without a working client the floor is
  // still measured, with the frames of an empty answer.
  Print("State client, WM_COPYDATA between two processes:");
  StateAnswer answer;
  char data[1024] = {};
  char text[80] = {};
  unsigned int size = sizeof(text);
  // The set comes first so that the get has a record to return. The chain stops at the first
  // failure, so a session that did not open is never called.
  const bool state_works =
      state_started && state->SetLoginState2(kName1, kName2, 1, 2, 3, kText) &&
      state->GetLoginState3(kName1, kName2, &answer.value, data, text, &size);
  if (state_works) {
    // Copied now because the timed calls reuse both buffers; strnlen keeps the read inside a
    // buffer that has no terminator.
    answer.data.assign(data, strnlen(data, sizeof(data)));
    answer.text.assign(text, strnlen(text, sizeof(text)));
  } else {
    Print("  library skipped: the state client's calls fail (no service, or the client cannot"
          " reach it; see the DLL's log)");
  }
  // The sizes follow from the answer just received, and the raw round trips below use the same
  // numbers, so both sides move equally large frames.
  const ExchangeSizes get3 = GetLoginState3Frames(Utf16(kName1), Utf16(kName2), answer);
  const ExchangeSizes set2 = SetLoginState2Frames(Utf16(kName1), Utf16(kName2), 1, 2, 3, kText);
  std::printf("  frames: GetLoginState3 %u B out, %u B back; SetLoginState2 %u B out, %u B back\n",
              get3.request, get3.response, set2.request, set2.response);
  Timed lib_get3{"GetLoginState3 through the library", [&] {
    // Fresh for every call: s goes in as the capacity of text and is passed by pointer, so no call
    // starts from what an earlier one left there.
    unsigned int v = 0, s = sizeof(text);
    return state->GetLoginState3(kName1, kName2, &v, data, text, &s) != 0;
  }};
  Timed lib_set2{"SetLoginState2 through the library", [&] {
    // Writes the same values as the trial call above, so the answers of GetLoginState3, timed in
    // turns with this, keep the size computed for the raw floor.
    return state->SetLoginState2(kName1, kName2, 1, 2, 3, kText) != 0;
  }};
  Timed raw_get3{"raw ping-pong, GetLoginState3's sizes",
                 [&] { return echo->CopyDataRoundTrip(get3.request, get3.response); }};
  Timed raw_set2{"raw ping-pong, SetLoginState2's sizes",
                 [&] { return echo->CopyDataRoundTrip(set2.request, set2.response); }};
  // Holds just the kinds that can run; with neither client nor peer it stays empty and nothing is
  // measured or printed.
  std::vector<Timed*> state_kinds;
  if (state_works) state_kinds.insert(state_kinds.end(), {&lib_get3, &lib_set2});
  if (have_echo) state_kinds.insert(state_kinds.end(), {&raw_get3, &raw_set2});
  MeasureInTurns(iterations, state_kinds);
  for (const Timed* kind : state_kinds) PrintMeasured(*kind);
  // A ratio needs both sides. Against a raw median of 20 microseconds, the goal of 1.5x allows the
  // library 30.
  if (state_works && have_echo) {
    Print("  " + RatioLine("GetLoginState3 / raw (goal: median <= 1.5x)", lib_get3.summary,
                           raw_get3.summary));
    Print("  " + RatioLine("SetLoginState2 / raw (goal: median <= 1.5x)", lib_set2.summary,
                           raw_set2.summary));
  }

  // Web client over loopback UDP; the floor likewise runs without it.
  Print("\nWeb state client, UDP on 127.0.0.1:");
  // Read only now, after a service that had to be started has had its time to get ready.
  const uint32_t port = RecordedServicePort();
  StateAnswer web_answer;
  bool web_works = false;
  if (port == 0) {
    Print("  library skipped: the state service has no UDP port recorded in the client-server"
          " registry of GROUPQUICK200");
  } else {
    // The state client's get was given this variable by pointer, so the capacity is set again.
    size = sizeof(text);
    web_works = web_started && web->SetLoginState(kWebName, kWebName, 4, 5, 6, kText) &&
                web->GetLoginState(kWebName, &web_answer.value, data, text, &size);
    if (web_works) {
      web_answer.data.assign(data, strnlen(data, sizeof(data)));
      web_answer.text.assign(text, strnlen(text, sizeof(text)));
    } else {
      std::printf("  library skipped: the web client's calls fail (service port %u; see the"
                  " DLL's log)\n", port);
    }
  }
  const ExchangeSizes frames = WebGetLoginStateFrames(Utf16(kWebName), web_answer);
  // The request goes to the raw peer as this list of datagram sizes, while the reply is passed as
  // one total.
  const std::vector<uint32_t> out = DatagramSizes(frames.request);
  std::printf("  frames: GetLoginState %u B out (datagrams %s), %u B back (datagrams %s)\n",
              frames.request, Sizes(out).c_str(), frames.response,
              Sizes(DatagramSizes(frames.response)).c_str());
  Timed lib_web{"web GetLoginState through the library", [&] {
    unsigned int v = 0, s = sizeof(text);
    return web->GetLoginState(kWebName, &v, data, text, &s) != 0;
  }};
  Timed raw_udp{"raw UDP ping-pong, the same datagrams",
                [&] { return echo->UdpRoundTrip(out, frames.response); }};
  std::vector<Timed*> web_kinds;
  if (web_works) web_kinds.push_back(&lib_web);
  if (have_echo) web_kinds.push_back(&raw_udp);
  MeasureInTurns(iterations, web_kinds);
  for (const Timed* kind : web_kinds) PrintMeasured(*kind);
  if (web_works && have_echo) {
    Print("  " + RatioLine("web GetLoginState / raw (goal: median <= 1.5x)", lib_web.summary,
                           raw_udp.summary));
  }

  // Idle: both clients stay created and do nothing; the raw peer is gone.
  echo.reset();
  std::printf("\nIdle: one state client (%s) and one web client (%s) in this process, %.1f s:\n",
              state_started ? "started" : state_error.c_str(),
              web_started ? "started" : web_error.c_str(), kIdleMs / 1000.0);
  // Over 5 s the goal of 1% is 50 ms of CPU time, and a single 10 ms step of the process clock
  // already makes 0.2%.
  const IdleCpu idle = MeasureIdleCpu(kIdleMs);
  std::printf("  CPU %.1f ms user + %.1f ms kernel over %.2f s = %.3f%% of one core"
              " (goal: < 1%%)\n",
              idle.user_ms, idle.kernel_ms, idle.seconds, idle.percent_of_core);
  // Wine counts process time in 10 ms steps and leaves out the wineserver's.
  Print("  (the process clock counts in steps of about 10 ms; bench/run.sh also shows the"
        " wineserver's CPU time)");
  // Says that the run finished, not that the goals were met.
  return 0;
}

}  // namespace orv

int main(int argc, char** argv) {
  return orv::OrvBenchMain(argc, argv);
}
