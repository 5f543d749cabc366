// orv_bench: round trips of the two clients against the reference state
// service, each beside the raw floor of its transport with frames of the same
// sizes, and the CPU time of idle clients. Prints figures; judges nothing.
//   usage: orv_bench [--iterations N] [--out FOLDER] [--seed S]
//          orv_bench --requests N
// Starts orv-state-service.exe from its own folder unless a service runs.
// Writes every sample as CSV and a latency plot as SVG into FOLDER (by
// default bench-results in the folder above the program's, the build folder).
// --requests N runs each kind N times in a row between two marks that a
// wineserver trace shows (bench/server_requests.sh counts the requests).
#include <winsock2.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/module_path.h"
#include "echo_peer.h"
#include "frame_sizes.h"
#include "idle_cpu.h"
#include "latency_report.h"
#include "latency_stats.h"
#include "registry/client_server_data_layout.h"
#include "registry/client_server_data_manager.h"
#include "support/state_service_process.h"
#include "toolkit/client_session.h"
#include "toolkit/read_only_segment.h"

namespace orv {

namespace {

const char kName1[] = "bench-player";
const char kName2[] = "bench-game";
const char kWebName[] = "bench-web";
const char kText[] = "bench text";
const char kStatePanel[] = "State client: WM_COPYDATA between two processes";
const char kWebPanel[] = "Web state client: UDP on 127.0.0.1";
constexpr int kWarmUp = 50;
constexpr DWORD kIdleMs = 5000;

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
  Timed(std::string name, const char* panel, bool floor, std::function<bool()> call_in)
      : series{std::move(name), panel, floor, {}}, call(std::move(call_in)) {}
  LatencySeries series;
  std::function<bool()> call;
  int failures = 0;
  LatencySummary summary;
};

// A warm-up, then `iterations` rounds in which every kind runs once, in an
// order shuffled anew for each round: a call that follows one of its own kind
// runs faster, and a fixed order would give that to some kinds only. Failed
// calls are counted and left out of the figures.
void MeasureShuffled(int iterations, std::mt19937& random, const std::vector<Timed*>& kinds) {
  std::vector<size_t> order(kinds.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (int i = 0; i < kWarmUp; ++i) {
    std::shuffle(order.begin(), order.end(), random);
    for (size_t k : order) kinds[k]->call();
  }
  for (Timed* kind : kinds) kind->series.samples.reserve(iterations);
  for (int round = 0; round < iterations; ++round) {
    std::shuffle(order.begin(), order.end(), random);
    for (size_t position = 0; position < order.size(); ++position) {
      Timed* kind = kinds[order[position]];
      LARGE_INTEGER start;
      QueryPerformanceCounter(&start);
      const bool ok = kind->call();
      const double us = MicrosecondsSince(start);
      if (ok) {
        kind->series.samples.push_back({round, static_cast<int>(position), us});
      } else {
        ++kind->failures;
      }
    }
  }
  for (Timed* kind : kinds) {
    std::vector<double> us;
    for (const LatencySample& sample : kind->series.samples) us.push_back(sample.us);
    kind->summary = Summarize(std::move(us));
  }
}

// Each kind `calls` times in a row between two named events, which a
// wineserver trace shows as create_event requests: everything between them
// belongs to that kind.
void MarkRequests(int calls, const std::vector<Timed*>& kinds) {
  std::vector<HANDLE> marks;
  for (size_t k = 0; k < kinds.size(); ++k) {
    for (int i = 0; i < kWarmUp; ++i) kinds[k]->call();
    std::printf("requests: kind %zu %s\n", k, kinds[k]->series.name.c_str());
    const std::wstring index = std::to_wstring(k);
    marks.push_back(CreateEventW(nullptr, FALSE, FALSE, (L"orv-bench-begin-" + index).c_str()));
    for (int i = 0; i < calls; ++i) {
      if (!kinds[k]->call()) ++kinds[k]->failures;
    }
    marks.push_back(CreateEventW(nullptr, FALSE, FALSE, (L"orv-bench-end-" + index).c_str()));
    if (kinds[k]->failures) std::printf("requests: kind %zu failed %d\n", k, kinds[k]->failures);
  }
  for (HANDLE mark : marks) CloseHandle(mark);
}

void Print(const std::string& line) { std::printf("%s\n", line.c_str()); }

void PrintMeasured(const Timed& kind) {
  Print("  " + SummaryLine(kind.series.name, kind.summary) +
        (kind.failures ? "   " + std::to_string(kind.failures) + " failed" : ""));
}

void PrintRatio(const std::string& name, const Timed& path, const Timed& floor) {
  if (path.summary.count == 0 || floor.summary.count == 0) return;
  Print("  " + RatioLine(name, path.summary, floor.summary));
}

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
    return 0;
  }
  return client_server_data::ReadPort(segment.Reader());
}

std::string Sizes(const std::vector<uint32_t>& datagrams) {
  std::string text;
  for (uint32_t size : datagrams) text += (text.empty() ? "" : "+") + std::to_string(size);
  return text;
}

std::wstring DefaultOutFolder() {
  const std::wstring beside = PathBesideExe(std::wstring(L"..\\bench-results"));
  wchar_t full[MAX_PATH];
  const DWORD length = GetFullPathNameW(beside.c_str(), MAX_PATH, full, nullptr);
  return length > 0 && length < MAX_PATH ? std::wstring(full) : beside;
}

bool WriteFile(const std::wstring& path, const std::string& text) {
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

std::string Narrow(const std::wstring& wide) {
  std::string text;
  for (wchar_t c : wide) text += c < 0x80 ? static_cast<char>(c) : '?';
  return text;
}

}  // namespace

int OrvBenchMain(int argc, char** argv) {
  int iterations = 2000;
  int request_calls = 0;
  std::wstring out_folder = DefaultOutFolder();
  unsigned seed =
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count());
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) {
      iterations = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--requests") == 0 && i + 1 < argc) {
      request_calls = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
      const char* folder = argv[++i];
      out_folder.assign(folder, folder + std::strlen(folder));
    } else {
      std::fprintf(stderr, "usage: orv_bench [--iterations N] [--out FOLDER] [--seed S]\n"
                           "       orv_bench --requests N\n");
      return 2;
    }
  }
  if (iterations < 10 || iterations > 1000000 || request_calls < 0 || request_calls > 100000) {
    std::fprintf(stderr, "orv_bench: --iterations takes 10 to 1000000, --requests 1 to 100000\n");
    return 2;
  }
  setvbuf(stdout, nullptr, _IONBF, 0);
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);

  std::string error;
  if (request_calls == 0) {
    std::printf("orv_bench: %d rounds of every kind in a shuffled order (seed %u) after %d"
                " warm-up rounds\n\n",
                iterations, seed, kWarmUp);
  }

  // A service that runs already is used; otherwise the benchmark starts one.
  std::unique_ptr<StateServiceProcess> service;
  {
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
        error = !service->Started() ? "cannot start orv-state-service.exe beside the benchmark"
                : service->StillRunning() ? "orv-state-service.exe printed no ready line in time"
                                          : "orv-state-service.exe ended before it was ready";
        service.reset();
        std::printf("no state service: %s; the library figures are skipped\n\n", error.c_str());
      }
    }
  }

  auto echo = std::make_unique<EchoPeer>();
  const bool have_echo = echo->Start(&error);
  if (!have_echo) std::printf("no raw floor: %s\n\n", error.c_str());

  StateSession state;
  std::string state_error;
  const bool state_started = state.Open(&state_error);
  WebSession web;
  std::string web_error;
  const bool web_started = web.Open(&web_error);

  // State client over WM_COPYDATA. Without a working client the floor is
  // still measured, with the frames of an empty answer.
  StateAnswer answer;
  char data[1024] = {};
  char text[80] = {};
  unsigned int size = sizeof(text);
  const bool state_works = state_started && state->SetLoginState2(kName1, kName2, 1, 2, 3, kText) &&
                           state->GetLoginState3(kName1, kName2, &answer.value, data, text, &size);
  if (state_works) {
    answer.data.assign(data, strnlen(data, sizeof(data)));
    answer.text.assign(text, strnlen(text, sizeof(text)));
  }
  const ExchangeSizes get3 = GetLoginState3Frames(Utf16(kName1), Utf16(kName2), answer);
  const ExchangeSizes set2 = SetLoginState2Frames(Utf16(kName1), Utf16(kName2), 1, 2, 3, kText);
  Timed lib_get3{"GetLoginState3 through the library", kStatePanel, false, [&] {
                   unsigned int v = 0, s = sizeof(text);
                   return state->GetLoginState3(kName1, kName2, &v, data, text, &s) != 0;
                 }};
  Timed lib_set2{"SetLoginState2 through the library", kStatePanel, false,
                 [&] { return state->SetLoginState2(kName1, kName2, 1, 2, 3, kText) != 0; }};
  Timed raw_get3{"raw ping-pong, GetLoginState3's sizes", kStatePanel, true,
                 [&] { return echo->CopyDataRoundTrip(get3.request, get3.response); }};
  Timed raw_set2{"raw ping-pong, SetLoginState2's sizes", kStatePanel, true,
                 [&] { return echo->CopyDataRoundTrip(set2.request, set2.response); }};

  // Web client over loopback UDP; the floors likewise run without it.
  const uint32_t port = RecordedServicePort();
  StateAnswer web_answer;
  bool web_works = false;
  if (port != 0) {
    size = sizeof(text);
    web_works = web_started && web->SetLoginState(kWebName, kWebName, 4, 5, 6, kText) &&
                web->GetLoginState(kWebName, &web_answer.value, data, text, &size);
    if (web_works) {
      web_answer.data.assign(data, strnlen(data, sizeof(data)));
      web_answer.text.assign(text, strnlen(text, sizeof(text)));
    }
  }
  const ExchangeSizes frames = WebGetLoginStateFrames(Utf16(kWebName), web_answer);
  const std::vector<uint32_t> out = DatagramSizes(frames.request);
  Timed lib_web{"web GetLoginState through the library", kWebPanel, false, [&] {
                  unsigned int v = 0, s = sizeof(text);
                  return web->GetLoginState(kWebName, &v, data, text, &s) != 0;
                }};
  Timed raw_udp{"raw UDP ping-pong, the same datagrams", kWebPanel, true,
                [&] { return echo->UdpRoundTrip(out, frames.response); }};
  Timed raw_handoff{"raw UDP plus one thread hand-off", kWebPanel, true,
                    [&] { return echo->UdpHandOffRoundTrip(out, frames.response); }};

  std::vector<Timed*> kinds;
  if (state_works) kinds.insert(kinds.end(), {&lib_get3, &lib_set2});
  if (have_echo) kinds.insert(kinds.end(), {&raw_get3, &raw_set2});
  if (web_works) kinds.push_back(&lib_web);
  if (have_echo) kinds.insert(kinds.end(), {&raw_udp, &raw_handoff});

  if (request_calls > 0) {
    std::printf("requests: pids bench %lu service %lu echo %lu\n",
                static_cast<unsigned long>(GetCurrentProcessId()),
                static_cast<unsigned long>(service ? service->Pid() : 0),
                static_cast<unsigned long>(have_echo ? echo->HelperPid() : 0));
    std::printf("requests: calls %d\n", request_calls);
    MarkRequests(request_calls, kinds);
    return 0;
  }

  std::mt19937 random(seed);
  MeasureShuffled(iterations, random, kinds);

  Print("State client, WM_COPYDATA between two processes:");
  if (!state_works) {
    Print("  library skipped: the state client's calls fail (no service, or the client cannot"
          " reach it; see the DLL's log)");
  }
  std::printf("  frames: GetLoginState3 %u B out, %u B back; SetLoginState2 %u B out, %u B back\n",
              get3.request, get3.response, set2.request, set2.response);
  for (const Timed* kind : {&lib_get3, &lib_set2, &raw_get3, &raw_set2}) {
    if (kind->summary.count || kind->failures) PrintMeasured(*kind);
  }
  PrintRatio("GetLoginState3 / raw (goal: p50 <= 1.1x)", lib_get3, raw_get3);
  PrintRatio("SetLoginState2 / raw (goal: p50 <= 1.1x)", lib_set2, raw_set2);

  Print("\nWeb state client, UDP on 127.0.0.1:");
  if (port == 0) {
    Print("  library skipped: the state service has no UDP port recorded in the client-server"
          " registry of GROUPQUICK200");
  } else if (!web_works) {
    std::printf("  library skipped: the web client's calls fail (service port %u; see the"
                " DLL's log)\n",
                port);
  }
  std::printf("  frames: GetLoginState %u B out (datagrams %s), %u B back (datagrams %s)\n",
              frames.request, Sizes(out).c_str(), frames.response,
              Sizes(DatagramSizes(frames.response)).c_str());
  for (const Timed* kind : {&lib_web, &raw_udp, &raw_handoff}) {
    if (kind->summary.count || kind->failures) PrintMeasured(*kind);
  }
  PrintRatio("web GetLoginState / raw (goal: p50 <= 1.3x)", lib_web, raw_udp);
  PrintRatio("web GetLoginState / raw plus hand-off", lib_web, raw_handoff);
  PrintRatio("raw plus hand-off / raw (one thread's cost)", raw_handoff, raw_udp);
  Print("  (goal for every library path: p99 <= 1.5x its floor)");

  std::vector<LatencySeries> series;
  for (const Timed* kind :
       {&lib_get3, &raw_get3, &lib_set2, &raw_set2, &lib_web, &raw_udp, &raw_handoff}) {
    series.push_back(kind->series);
  }
  CreateDirectoryW(out_folder.c_str(), nullptr);
  const std::wstring csv = out_folder + L"\\orv_bench_samples.csv";
  const std::wstring svg = out_folder + L"\\orv_bench_latency.svg";
  const bool csv_written = WriteFile(csv, LatencyCsv(series));
  const bool svg_written = WriteFile(
      svg,
      LatencySvg("orv_bench: round trips against their floors (seed " + std::to_string(seed) + ")",
                 series));
  std::printf("\nsamples: %s%s\nplot:    %s%s\n", Narrow(csv).c_str(),
              csv_written ? "" : " (cannot be written)", Narrow(svg).c_str(),
              svg_written ? "" : " (cannot be written)");

  // Idle: both clients stay created and do nothing; the raw peer is gone.
  echo.reset();
  std::printf("\nIdle: one state client (%s) and one web client (%s) in this process, %.1f s:\n",
              state_started ? "started" : state_error.c_str(),
              web_started ? "started" : web_error.c_str(), kIdleMs / 1000.0);
  const IdleCpu idle = MeasureIdleCpu(kIdleMs);
  std::printf("  CPU %.1f ms user + %.1f ms kernel over %.2f s = %.3f%% of one core"
              " (goal: < 1%%)\n",
              idle.user_ms, idle.kernel_ms, idle.seconds, idle.percent_of_core);
  // Wine counts process time in 10 ms steps and leaves out the wineserver's.
  Print("  (the process clock counts in steps of about 10 ms; bench/run.sh also shows the"
        " wineserver's CPU time)");
  return 0;
}

}  // namespace orv

int main(int argc, char** argv) { return orv::OrvBenchMain(argc, argv); }
