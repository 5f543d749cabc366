// orv_bench: round trips of the two clients against the reference state
// service, each beside the raw floor of its transport with frames of the same
// sizes (small answers and answers at their full size), the start-up of a
// client (create, first call, release) beside its floor, many caller
// processes at once beside as many raw callers of one raw echo, and the CPU
// time of idle clients. Prints figures; judges nothing.
//   usage: orv_bench [--iterations N] [--out FOLDER] [--seed S] [--only KINDS]
//                    [--callers LIST] [--runs R] [--run-ms MS] [--service EXE]
//                    [--compare DLL]...
//          orv_bench --requests N
//          orv_bench --caller KIND ...   (a caller process of many_callers.h)
// KINDS: a comma list of round, startup, many (default all three).
// Starts orv-state-service.exe (with --full-data for the full-size account)
// from its own folder unless a service runs. Writes every sample as CSV and
// the plots as SVG into FOLDER (by default bench-results in the folder above
// the program's, the build folder). --requests N runs each kind N times in
// a row between two marks that a wineserver trace shows
// (bench/server_requests.sh counts the requests), a client's start-up phase
// by phase.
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
#include "toolkit/client_library.h"
#include "toolkit/client_session.h"
#include "echo_peer.h"
#include "frame_sizes.h"
#include "idle_cpu.h"
#include "latency_report.h"
#include "latency_stats.h"
#include "many_callers.h"
#include "toolkit/read_only_segment.h"
#include "registry/client_server_data_layout.h"
#include "registry/client_server_data_manager.h"
#include "support/state_service_process.h"
#include "transport/msgwnd/window_port.h"

namespace orv {

namespace {

const char* const kName1 = kBenchName1;
const char* const kName2 = kBenchName2;
const char* const kWebName = kBenchWebName;
const char kText[] = "bench text";
// A text that fills its field (79 bytes and the terminator).
const std::string kFullText(79, 'T');
const char kStatePanel[] = "State client: WM_COPYDATA between two processes";
const char kStateFullPanel[] = "State client, full-size answers (1023 B data, 79 B text)";
const char kWebPanel[] = "Web state client: UDP on 127.0.0.1";
const char kWebFullPanel[] = "Web state client, full-size answers (1023 B data, 79 B text)";
const char kStartPanel[] = "Start-up: create, first call, release";
const char kManyStatePanel[] = "Many callers: WM_COPYDATA";
const char kManyWebPanel[] = "Many callers: UDP on 127.0.0.1";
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

std::wstring Widen(const char* ascii) { return std::wstring(ascii, ascii + std::strlen(ascii)); }

std::string Narrow(const std::wstring& wide) {
  std::string text;
  for (wchar_t c : wide) text += c < 0x80 ? static_cast<char>(c) : '?';
  return text;
}

// Another build's orvlumenclient.dll, loaded beside ours (under another
// file name) so that its start-up can be timed in the same shuffled rounds:
// a change's before and after in one run.
struct OtherLibrary {
  std::string label;
  HMODULE module = nullptr;
  PFN_orvCreateStateClient create_state = nullptr;
  PFN_orvReleaseStateClient release_state = nullptr;
  PFN_orvCreateWebStateClient create_web = nullptr;
  PFN_orvReleaseWebStateClient release_web = nullptr;

  bool Load(const std::string& path) {
    label = path.substr(path.find_last_of("\\/") + 1);
    module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module) return false;
    auto get = [&](const char* name) {
      return reinterpret_cast<void*>(GetProcAddress(module, name));
    };
    create_state = reinterpret_cast<PFN_orvCreateStateClient>(get("orvCreateStateClient"));
    release_state = reinterpret_cast<PFN_orvReleaseStateClient>(get("orvReleaseStateClient"));
    create_web = reinterpret_cast<PFN_orvCreateWebStateClient>(get("orvCreateWebStateClient"));
    release_web = reinterpret_cast<PFN_orvReleaseWebStateClient>(get("orvReleaseWebStateClient"));
    return create_state && release_state && create_web && release_web;
  }
};

// The fastest of several floors by p50: the floor a path is held against.
const Timed* Fastest(const std::vector<const Timed*>& floors) {
  const Timed* best = nullptr;
  for (const Timed* floor : floors) {
    if (floor->summary.count && (!best || floor->summary.p50_us < best->summary.p50_us))
      best = floor;
  }
  return best;
}

// A client's start-up phase by phase for the request trace: each phase of
// `calls` start-ups between marks of its own, so that the trace gives the
// requests of a create, of a first call and of a release apart.
template <class Create, class Call, class Release>
void MarkPhases(int calls, size_t first_index, const std::string& name, Create create,
                Call call, Release release) {
  const char* const phases[] = {"create", "first call", "release"};
  for (size_t p = 0; p < 3; ++p) {
    std::printf("requests: kind %zu %s: %s\n", first_index + p, name.c_str(), phases[p]);
  }
  auto mark = [](const wchar_t* what, size_t index) {
    return CreateEventW(nullptr, FALSE, FALSE,
                        (std::wstring(what) + std::to_wstring(index)).c_str());
  };
  for (int i = 0; i < kWarmUp / 5; ++i) release(call(create()));
  for (int i = 0; i < calls; ++i) {
    HANDLE begin = mark(L"orv-bench-begin-", first_index);
    auto client = create();
    HANDLE end = mark(L"orv-bench-end-", first_index);
    CloseHandle(begin);
    CloseHandle(end);
    begin = mark(L"orv-bench-begin-", first_index + 1);
    client = call(client);
    end = mark(L"orv-bench-end-", first_index + 1);
    CloseHandle(begin);
    CloseHandle(end);
    begin = mark(L"orv-bench-begin-", first_index + 2);
    release(client);
    end = mark(L"orv-bench-end-", first_index + 2);
    CloseHandle(begin);
    CloseHandle(end);
  }
}

std::vector<int> ParseCallers(const char* list) {
  std::vector<int> callers;
  for (const char* p = list; *p;) {
    char* next = nullptr;
    const long n = std::strtol(p, &next, 10);
    if (next == p || n < 1 || n > 64) return {};
    callers.push_back(static_cast<int>(n));
    p = *next == ',' ? next + 1 : next;
    if (next == p && *p) return {};
  }
  return callers;
}

// The many-callers kinds of one network: a library kind and its raw floor,
// run with each number of callers in `callers`, `runs` times, in an order
// shuffled anew for each run.
void MeasureMany(std::vector<CallerGroup*> groups, const std::vector<int>& callers, int runs,
                 int run_ms, const CallerSetup& setup, std::mt19937& random,
                 std::vector<ThroughputPoint>* points) {
  const int most = *std::max_element(callers.begin(), callers.end());
  std::string error;
  for (CallerGroup* group : groups) {
    if (!group->Start(most, setup, &error)) {
      std::printf("  skipped: %s\n", error.c_str());
      return;
    }
  }
  std::vector<std::pair<int, CallerGroup*>> order;
  for (int n : callers) {
    for (CallerGroup* group : groups) order.push_back({n, group});
  }
  for (int run = 0; run < runs; ++run) {
    std::shuffle(order.begin(), order.end(), random);
    for (const auto& [n, group] : order) {
      ThroughputPoint point;
      if (group->Run(n, run_ms, run, &point, &error)) {
        points->push_back(point);
      } else {
        std::printf("  a run failed: %s\n", error.c_str());
      }
    }
  }
  for (CallerGroup* group : groups) group->Quit();
}

// Each caller count of `path` against the fastest (most calls/s) of the
// floors of that count.
void PrintMany(std::vector<ThroughputPoint> medians, const std::string& path,
               const std::vector<std::string>& floors) {
  std::sort(medians.begin(), medians.end(),
            [](const ThroughputPoint& a, const ThroughputPoint& b) { return a.callers < b.callers; });
  for (const ThroughputPoint& p : medians) {
    if (p.name != path) continue;
    const ThroughputPoint* raw = nullptr;
    for (const ThroughputPoint& q : medians) {
      if (std::find(floors.begin(), floors.end(), q.name) != floors.end() &&
          q.callers == p.callers && (!raw || q.calls_per_s > raw->calls_per_s)) {
        raw = &q;
      }
    }
    std::printf("  N=%-2d %-15s %7.0f calls/s p99 %8.1f us", p.callers, path.c_str(),
                p.calls_per_s, p.p99_us);
    if (raw && raw->calls_per_s > 0 && raw->p99_us > 0) {
      std::printf("  %s %7.0f calls/s p99 %8.1f us  ratio %.2fx calls/s, %.2fx p99",
                  raw->name.c_str(), raw->calls_per_s, raw->p99_us,
                  p.calls_per_s / raw->calls_per_s, p.p99_us / raw->p99_us);
    }
    if (p.failures || (raw && raw->failures)) {
      std::printf("   (%d + %d failed)", p.failures, raw ? raw->failures : 0);
    }
    std::printf("\n");
  }
}

}  // namespace

int OrvBenchMain(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--caller") == 0) {
    return RunCaller(argv[2], argc - 3, argv + 3);
  }
  int iterations = 2000;
  int request_calls = 0;
  bool round_kinds = true, startup_kinds = true, many_kinds = true;
  std::vector<int> callers = {1, 2, 4, 8, 16};
  std::vector<std::string> compare;
  std::wstring service_exe = L"orv-state-service.exe";
  int runs = 3;
  int run_ms = 1000;
  std::wstring out_folder = DefaultOutFolder();
  unsigned seed = static_cast<unsigned>(
      std::chrono::steady_clock::now().time_since_epoch().count());
  bool usage = false;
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
    } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
      const std::string only = std::string(",") + argv[++i] + ",";
      round_kinds = only.find(",round,") != std::string::npos;
      startup_kinds = only.find(",startup,") != std::string::npos;
      many_kinds = only.find(",many,") != std::string::npos;
      usage = !round_kinds && !startup_kinds && !many_kinds;
    } else if (std::strcmp(argv[i], "--service") == 0 && i + 1 < argc) {
      service_exe = Widen(argv[++i]);
    } else if (std::strcmp(argv[i], "--compare") == 0 && i + 1 < argc) {
      compare.push_back(argv[++i]);
    } else if (std::strcmp(argv[i], "--callers") == 0 && i + 1 < argc) {
      callers = ParseCallers(argv[++i]);
      usage = callers.empty();
    } else if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
      runs = std::atoi(argv[++i]);
      usage = runs < 1 || runs > 100;
    } else if (std::strcmp(argv[i], "--run-ms") == 0 && i + 1 < argc) {
      run_ms = std::atoi(argv[++i]);
      usage = run_ms < 100 || run_ms > 60000;
    } else {
      usage = true;
    }
    if (usage) {
      std::fprintf(stderr,
                   "usage: orv_bench [--iterations N] [--out FOLDER] [--seed S]\n"
                   "                 [--only round,startup,many] [--callers 1,2,4,8,16]\n"
                   "                 [--runs R] [--run-ms MS] [--compare DLL]...\n"
                   "                 [--service EXE]\n"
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

  // A service that runs already is used; otherwise the benchmark starts one,
  // which fills the full-size account's answers.
  std::unique_ptr<StateServiceProcess> service;
  {
    StateSession probe;
    if (!probe.Open(&error)) {
      std::fprintf(stderr, "orv_bench: %s\n", error.c_str());
      return 1;
    }
    if (!probe->IsServerAlive()) {
      service = std::make_unique<StateServiceProcess>(
          std::vector<std::wstring>{L"--full-data", Widen(kBenchFullName)},
          StateServiceProcess::kNoJournal, service_exe.c_str());
      if (service->WaitReady(20000)) {
        std::printf("started %s --full-data %s\n\n", Narrow(service_exe).c_str(),
                    kBenchFullName);
      } else {
        error = !service->Started()      ? "cannot start orv-state-service.exe beside the benchmark"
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
  char data[1024] = {};
  char text[80] = {};
  auto get3 = [&](const char* name1, StateAnswer* answer) {
    unsigned int size = sizeof(text);
    if (!state->GetLoginState3(name1, kName2, &answer->value, data, text, &size)) return false;
    answer->data.assign(data, strnlen(data, sizeof(data)));
    answer->text.assign(text, strnlen(text, sizeof(text)));
    return true;
  };
  StateAnswer answer, full_answer;
  const bool state_works = state_started &&
                           state->SetLoginState2(kName1, kName2, 1, 2, 3, kText) &&
                           get3(kName1, &answer);
  const bool state_full_works =
      state_works &&
      state->SetLoginState2(kBenchFullName, kName2, 1, 2, 3, kFullText.c_str()) &&
      get3(kBenchFullName, &full_answer) && full_answer.data.size() == sizeof(data) - 1;
  // Full size as the fields allow, whatever the service answered.
  StateAnswer full_fields = full_answer;
  full_fields.data.resize(sizeof(data) - 1, '.');
  full_fields.text = kFullText;
  const ExchangeSizes get3_frames = GetLoginState3Frames(Utf16(kName1), Utf16(kName2), answer);
  const ExchangeSizes full_frames =
      GetLoginState3Frames(Utf16(kBenchFullName), Utf16(kName2), full_fields);
  const ExchangeSizes set2 = SetLoginState2Frames(Utf16(kName1), Utf16(kName2), 1, 2, 3, kText);
  Timed lib_get3{"GetLoginState3 through the library", kStatePanel, false, [&] {
    unsigned int v = 0, s = sizeof(text);
    return state->GetLoginState3(kName1, kName2, &v, data, text, &s) != 0;
  }};
  Timed lib_full{"GetLoginState3 full size, library", kStateFullPanel, false, [&] {
    unsigned int v = 0, s = sizeof(text);
    return state->GetLoginState3(kBenchFullName, kName2, &v, data, text, &s) != 0;
  }};
  Timed lib_set2{"SetLoginState2 through the library", kStatePanel, false, [&] {
    return state->SetLoginState2(kName1, kName2, 1, 2, 3, kText) != 0;
  }};
  // The raw floor in each of its shapes, for each exchange.
  auto shapes = [&](const char* what, const char* panel, ExchangeSizes frames) {
    std::vector<std::unique_ptr<Timed>> kinds;
    for (CopyDataShape shape : kCopyDataShapes) {
      kinds.push_back(std::make_unique<Timed>(
          std::string("raw ") + what + ", " + ShapeName(shape), panel, true,
          [&echo, frames, shape] {
            return echo->CopyDataRoundTrip(frames.request, frames.response, shape);
          }));
    }
    return kinds;
  };
  // Named "raw <exchange>, <where the pong is sent from>-><where it lands>".
  const auto raw_get3 = shapes("Get3", kStatePanel, get3_frames);
  const auto raw_full = shapes("Get3 full", kStateFullPanel, full_frames);
  const auto raw_set2 = shapes("Set2", kStatePanel, set2);

  // Web client over loopback UDP; the floors likewise run without it.
  const uint32_t port = RecordedServicePort();
  StateAnswer web_answer, web_full_answer;
  auto web_get = [&](const char* name, StateAnswer* got) {
    unsigned int size = sizeof(text);
    if (!web->GetLoginState(name, &got->value, data, text, &size)) return false;
    got->data.assign(data, strnlen(data, sizeof(data)));
    got->text.assign(text, strnlen(text, sizeof(text)));
    return true;
  };
  const bool web_works = port != 0 && web_started &&
                         web->SetLoginState(kWebName, kWebName, 4, 5, 6, kText) &&
                         web_get(kWebName, &web_answer);
  const bool web_full_works =
      web_works &&
      web->SetLoginState(kBenchFullName, kBenchFullName, 4, 5, 6, kFullText.c_str()) &&
      web_get(kBenchFullName, &web_full_answer) &&
      web_full_answer.data.size() == sizeof(data) - 1;
  StateAnswer web_full_fields = web_full_answer;
  web_full_fields.data.resize(sizeof(data) - 1, '.');
  web_full_fields.text = kFullText;
  const ExchangeSizes frames = WebGetLoginStateFrames(Utf16(kWebName), web_answer);
  const ExchangeSizes web_full_frames =
      WebGetLoginStateFrames(Utf16(kBenchFullName), web_full_fields);
  const std::vector<uint32_t> out = DatagramSizes(frames.request);
  const std::vector<uint32_t> full_out = DatagramSizes(web_full_frames.request);
  Timed lib_web{"web GetLoginState through the library", kWebPanel, false, [&] {
    unsigned int v = 0, s = sizeof(text);
    return web->GetLoginState(kWebName, &v, data, text, &s) != 0;
  }};
  Timed lib_web_full{"web GetLoginState full size, library", kWebFullPanel, false, [&] {
    unsigned int v = 0, s = sizeof(text);
    return web->GetLoginState(kBenchFullName, &v, data, text, &s) != 0;
  }};
  Timed raw_udp{"raw UDP ping-pong, the same datagrams", kWebPanel, true,
                [&] { return echo->UdpRoundTrip(out, frames.response); }};
  Timed raw_udp_full{"raw UDP ping-pong, full size", kWebFullPanel, true,
                     [&] { return echo->UdpRoundTrip(full_out, web_full_frames.response); }};
  Timed raw_handoff{"raw UDP plus one thread hand-off", kWebPanel, true,
                    [&] { return echo->UdpHandOffRoundTrip(out, frames.response); }};
  Timed raw_handoff_full{"raw UDP plus hand-off, full size", kWebFullPanel, true, [&] {
    return echo->UdpHandOffRoundTrip(full_out, web_full_frames.response);
  }};

  // Start-up: a client created, its first call, released; against a new
  // thread's message-only window and one raw round trip to it (state), a new
  // socket and one raw UDP round trip on it (web).
  ClientLibrary library;
  const bool have_library = library.Load(&error);
  Timed start_state{"state client: create, Get3, release", kStartPanel, false, [&] {
    IOrvStateClient* client = library.create_state();
    unsigned int v = 0, s = sizeof(text);
    const bool ok = client && client->GetLoginState3(kName1, kName2, &v, data, text, &s);
    if (client) library.release_state(client);
    return ok;
  }};
  Timed start_state_floor{"floor: thread, window, raw WM_COPYDATA",
                          kStartPanel, true, [&] {
                            PongReceiver receiver;
                            return receiver.Start() &&
                                   echo->CopyDataRoundTripTo(receiver, false, get3_frames.request,
                                                             get3_frames.response);
                          }};
  Timed start_web{"web client: create, Get, release", kStartPanel, false, [&] {
    IOrvWebStateClient* client = library.create_web();
    unsigned int v = 0, s = sizeof(text);
    const bool ok = client && client->GetLoginState(kWebName, &v, data, text, &s);
    if (client) library.release_web(client);
    return ok;
  }};
  Timed start_web_floor{"floor: socket, raw UDP round trip", kStartPanel, true,
                        [&] { return echo->UdpStartUpRoundTrip(out, frames.response); }};

  std::vector<Timed*> kinds;
  auto add_raw = [&](const std::vector<std::unique_ptr<Timed>>& raw) {
    for (const auto& kind : raw) kinds.push_back(kind.get());
  };
  if (state_works) kinds.insert(kinds.end(), {&lib_get3, &lib_set2});
  if (state_full_works) kinds.push_back(&lib_full);
  if (have_echo) {
    add_raw(raw_get3);
    add_raw(raw_full);
    add_raw(raw_set2);
  }
  if (web_works) kinds.push_back(&lib_web);
  if (web_full_works) kinds.push_back(&lib_web_full);
  if (have_echo) kinds.insert(kinds.end(), {&raw_udp, &raw_udp_full, &raw_handoff, &raw_handoff_full});
  std::vector<Timed*> start_kinds;
  if (state_works && have_library) start_kinds.push_back(&start_state);
  if (web_works && have_library) start_kinds.push_back(&start_web);
  // The same start-ups through other builds' DLLs (--compare).
  std::vector<std::unique_ptr<OtherLibrary>> others;
  std::vector<std::unique_ptr<Timed>> other_kinds;
  for (const std::string& path : compare) {
    others.push_back(std::make_unique<OtherLibrary>());
    OtherLibrary* other = others.back().get();
    if (!other->Load(path)) {
      std::printf("--compare %s: not loaded, or not a client DLL\n", path.c_str());
      continue;
    }
    other_kinds.push_back(std::make_unique<Timed>(
        "state start-up, " + other->label, kStartPanel, false, [&, other] {
          IOrvStateClient* client = other->create_state();
          unsigned int v = 0, s = sizeof(text);
          const bool ok = client && client->GetLoginState3(kName1, kName2, &v, data, text, &s);
          if (client) other->release_state(client);
          return ok;
        }));
    other_kinds.push_back(std::make_unique<Timed>(
        "web start-up, " + other->label, kStartPanel, false, [&, other] {
          IOrvWebStateClient* client = other->create_web();
          unsigned int v = 0, s = sizeof(text);
          const bool ok = client && client->GetLoginState(kWebName, &v, data, text, &s);
          if (client) other->release_web(client);
          return ok;
        }));
  }
  for (const auto& kind : other_kinds) start_kinds.push_back(kind.get());
  if (have_echo) start_kinds.insert(start_kinds.end(), {&start_state_floor, &start_web_floor});

  if (request_calls > 0) {
    std::printf("requests: pids bench %lu service %lu echo %lu\n",
                static_cast<unsigned long>(GetCurrentProcessId()),
                static_cast<unsigned long>(service ? service->Pid() : 0),
                static_cast<unsigned long>(have_echo ? echo->HelperPid() : 0));
    std::printf("requests: calls %d\n", request_calls);
    std::vector<Timed*> marked = kinds;
    if (have_echo) marked.insert(marked.end(), {&start_state_floor, &start_web_floor});
    MarkRequests(request_calls, marked);
    size_t next = marked.size();
    if (state_works && have_library) {
      MarkPhases(
          request_calls, next, "state client start-up", [&] { return library.create_state(); },
          [&](IOrvStateClient* client) {
            unsigned int v = 0, s = sizeof(text);
            if (client) client->GetLoginState3(kName1, kName2, &v, data, text, &s);
            return client;
          },
          [&](IOrvStateClient* client) {
            if (client) library.release_state(client);
          });
      next += 3;
    }
    if (web_works && have_library) {
      MarkPhases(
          request_calls, next, "web client start-up", [&] { return library.create_web(); },
          [&](IOrvWebStateClient* client) {
            unsigned int v = 0, s = sizeof(text);
            if (client) client->GetLoginState(kWebName, &v, data, text, &s);
            return client;
          },
          [&](IOrvWebStateClient* client) {
            if (client) library.release_web(client);
          });
      next += 3;
    }
    // Many callers at once: what the service (or the echo) asks per call
    // while N caller processes call for a second; the callers' own requests
    // are not counted, and the figure is divided by the calls they made.
    if (have_echo) {
      CallerSetup setup;
      setup.echo_window_port = PortFromWindow(echo->EchoWindow());
      setup.echo_udp_port = echo->EchoPort();
      setup.state = get3_frames;
      setup.web = frames;
      const std::pair<const char*, const char*> many[] = {
          {"web", "web client"}, {"raw-udp", "raw UDP"}, {"state", "state client"}};
      for (const auto& [kind, name] : many) {
        if ((std::strcmp(kind, "web") == 0 && !web_works) ||
            (std::strcmp(kind, "state") == 0 && !state_works)) {
          continue;
        }
        for (int n : {1, 4}) {
          CallerGroup group(kind, name, "", false);
          std::string why;
          ThroughputPoint point;
          const size_t index = next++;
          std::printf("requests: kind %zu %s, %d callers at once (per call; callers not counted)\n",
                      index, name, n);
          if (!group.Start(n, setup, &why)) {
            std::printf("requests: kind %zu failed: %s\n", index, why.c_str());
            continue;
          }
          const std::wstring number = std::to_wstring(index);
          HANDLE begin = CreateEventW(nullptr, FALSE, FALSE, (L"orv-bench-begin-" + number).c_str());
          const bool ran = group.Run(n, 1000, 0, &point, &why);
          HANDLE end = CreateEventW(nullptr, FALSE, FALSE, (L"orv-bench-end-" + number).c_str());
          CloseHandle(begin);
          CloseHandle(end);
          std::printf("requests: count %zu %.0f\n", index, ran ? point.calls_per_s : 0.0);
        }
      }
    }
    return 0;
  }

  std::mt19937 random(seed);
  std::vector<LatencySeries> series;
  if (round_kinds) {
    MeasureShuffled(iterations, random, kinds);

    Print("State client, WM_COPYDATA between two processes:");
    if (!state_works) {
      Print("  library skipped: the state client's calls fail (no service, or the client cannot"
            " reach it; see the DLL's log)");
    } else if (!state_full_works) {
      Print("  full-size library kind skipped: the service answers the full-size account with"
            " short data (stop the running service, so that the benchmark starts one with"
            " --full-data)");
    }
    std::printf("  frames: GetLoginState3 %u B out, %u B back (full size: %u B back);"
                " SetLoginState2 %u B out, %u B back\n",
                get3_frames.request, get3_frames.response, full_frames.response, set2.request,
                set2.response);
    auto print_state = [&](const char* title, const Timed& lib,
                           const std::vector<std::unique_ptr<Timed>>& raw, const char* goal) {
      Print(title);
      if (lib.summary.count || lib.failures) PrintMeasured(lib);
      std::vector<const Timed*> floors;
      for (const auto& kind : raw) {
        if (kind->summary.count || kind->failures) PrintMeasured(*kind);
        floors.push_back(kind.get());
      }
      if (const Timed* fastest = Fastest(floors)) {
        Print("  fastest raw shape: " + fastest->series.name);
        PrintRatio(lib.series.name.substr(0, 14) + " / fastest " + goal, lib, *fastest);
      }
    };
    print_state(" small answers:", lib_get3, raw_get3, "(goal: p50 <= 1.1x)");
    print_state(" full-size answers:", lib_full, raw_full, "(goal: p50 <= 1.05x, p99 <= 1.2x)");
    print_state(" SetLoginState2:", lib_set2, raw_set2, "(goal: p50 <= 1.1x)");

    Print("\nWeb state client, UDP on 127.0.0.1:");
    if (port == 0) {
      Print("  library skipped: the state service has no UDP port recorded in the client-server"
            " registry of GROUPQUICK200");
    } else if (!web_works) {
      std::printf("  library skipped: the web client's calls fail (service port %u; see the"
                  " DLL's log)\n", port);
    } else if (!web_full_works) {
      Print("  full-size library kind skipped: the service answers the full-size account with"
            " short data");
    }
    std::printf("  frames: GetLoginState %u B out (datagrams %s), %u B back (datagrams %s);"
                " full size %u B back (datagrams %s)\n",
                frames.request, Sizes(out).c_str(), frames.response,
                Sizes(DatagramSizes(frames.response)).c_str(), web_full_frames.response,
                Sizes(DatagramSizes(web_full_frames.response)).c_str());
    Print(" small answers:");
    for (const Timed* kind : {&lib_web, &raw_udp, &raw_handoff}) {
      if (kind->summary.count || kind->failures) PrintMeasured(*kind);
    }
    PrintRatio("web GetLoginState / raw (goal: p50 <= 1.3x)", lib_web, raw_udp);
    PrintRatio("web GetLoginState / raw plus hand-off", lib_web, raw_handoff);
    PrintRatio("raw plus hand-off / raw (one thread's cost)", raw_handoff, raw_udp);
    Print(" full-size answers:");
    for (const Timed* kind : {&lib_web_full, &raw_udp_full, &raw_handoff_full}) {
      if (kind->summary.count || kind->failures) PrintMeasured(*kind);
    }
    PrintRatio("web GetLoginState / raw (goal: p50 <= 1.15x)", lib_web_full, raw_udp_full);
    PrintRatio("web GetLoginState / raw plus hand-off", lib_web_full, raw_handoff_full);
    Print("  (goal for every library path: p99 <= 1.5x its floor, full size 1.2x)");

    for (const Timed* kind : {&lib_get3, &lib_set2, &lib_full}) series.push_back(kind->series);
    for (const auto* raw : {&raw_get3, &raw_set2, &raw_full}) {
      for (const auto& kind : *raw) series.push_back(kind->series);
    }
    for (const Timed* kind : {&lib_web, &raw_udp, &raw_handoff, &lib_web_full, &raw_udp_full,
                              &raw_handoff_full}) {
      series.push_back(kind->series);
    }
  }

  if (startup_kinds) {
    const int start_rounds = std::max(20, iterations / 10);
    std::printf("\nStart-up, %d rounds in a shuffled order:\n", start_rounds);
    MeasureShuffled(start_rounds, random, start_kinds);
    for (const Timed* kind : {&start_state, &start_state_floor, &start_web, &start_web_floor}) {
      if (kind->summary.count || kind->failures) PrintMeasured(*kind);
    }
    for (const auto& kind : other_kinds) PrintMeasured(*kind);
    PrintRatio("state start-up / floor (goal: p50 <= 1.3x)", start_state, start_state_floor);
    PrintRatio("web start-up / floor (goal: p50 <= 3x)", start_web, start_web_floor);
    for (size_t k = 0; k + 1 < other_kinds.size(); k += 2) {
      PrintRatio("this build / " + other_kinds[k]->series.name, start_state, *other_kinds[k]);
      PrintRatio("this build / " + other_kinds[k + 1]->series.name, start_web,
                 *other_kinds[k + 1]);
    }
    for (const Timed* kind : {&start_state, &start_state_floor, &start_web, &start_web_floor}) {
      series.push_back(kind->series);
    }
  }

  CreateDirectoryW(out_folder.c_str(), nullptr);
  auto report = [&](const char* what, const std::wstring& path, bool written) {
    std::printf("%-8s %s%s\n", what, Narrow(path).c_str(), written ? "" : " (cannot be written)");
  };
  if (!series.empty()) {
    const std::wstring csv = out_folder + L"\\orv_bench_samples.csv";
    const std::wstring svg = out_folder + L"\\orv_bench_latency.svg";
    std::printf("\n");
    report("samples:", csv, WriteFile(csv, LatencyCsv(series)));
    report("plot:", svg,
           WriteFile(svg, LatencySvg("orv_bench: round trips against their floors (seed " +
                                         std::to_string(seed) + ")",
                                     series)));
  }

  if (many_kinds && have_echo) {
    CallerSetup setup;
    setup.echo_window_port = PortFromWindow(echo->EchoWindow());
    setup.echo_udp_port = echo->EchoPort();
    setup.state = get3_frames;
    setup.web = frames;
    std::printf("\nMany callers: %d runs of %d ms for each number of caller processes, in a"
                " shuffled order\n", runs, run_ms);
    std::vector<ThroughputPoint> points, start_points;
    const std::vector<int> sixteen = {16};
    CallerGroup state_callers("state", "state client", kManyStatePanel, false);
    CallerGroup raw_state_callers("raw-state", "raw, handler", kManyStatePanel, true);
    CallerGroup raw_worker_callers("raw-state-worker", "raw, worker", kManyStatePanel, true);
    CallerGroup web_callers("web", "web client", kManyWebPanel, false);
    CallerGroup raw_udp_callers("raw-udp", "raw UDP", kManyWebPanel, true);
    if (state_works) {
      MeasureMany({&state_callers, &raw_state_callers, &raw_worker_callers}, callers, runs, run_ms,
                  setup, random, &points);
    }
    if (web_works) {
      MeasureMany({&web_callers, &raw_udp_callers}, callers, runs, run_ms, setup, random, &points);
    }
    CallerGroup start_state_callers("start-state", "state start-up", kManyStatePanel, false);
    CallerGroup start_raw_state("start-raw-state", "state start-up floor", kManyStatePanel, true);
    CallerGroup start_web_callers("start-web", "web start-up", kManyWebPanel, false);
    CallerGroup start_raw_udp("start-raw-udp", "web start-up floor", kManyWebPanel, true);
    if (startup_kinds && state_works) {
      MeasureMany({&start_state_callers, &start_raw_state}, sixteen, runs, run_ms, setup, random,
                  &start_points);
    }
    if (startup_kinds && web_works) {
      MeasureMany({&start_web_callers, &start_raw_udp}, sixteen, runs, run_ms, setup, random,
                  &start_points);
    }
    const std::vector<ThroughputPoint> medians = MedianOfRuns(points);
    const std::vector<ThroughputPoint> start_medians = MedianOfRuns(start_points);
    Print(" (medians of the runs; goal: web calls/s at N=4 >= 0.95x raw)");
    PrintMany(medians, "state client", {"raw, handler", "raw, worker"});
    PrintMany(medians, "web client", {"raw UDP"});
    Print(" sixteen processes starting up at once (goal: p99 <= 2x the floor's):");
    PrintMany(start_medians, "state start-up", {"state start-up floor"});
    PrintMany(start_medians, "web start-up", {"web start-up floor"});
    std::vector<ThroughputPoint> all = points;
    all.insert(all.end(), start_points.begin(), start_points.end());
    const std::wstring csv = out_folder + L"\\orv_bench_many.csv";
    const std::wstring svg = out_folder + L"\\orv_bench_many.svg";
    report("samples:", csv, WriteFile(csv, ThroughputCsv(all)));
    report("plot:", svg,
           WriteFile(svg, ThroughputSvg("orv_bench: many callers at once against as many raw "
                                        "callers (medians of " + std::to_string(runs) +
                                            " runs)",
                                        medians)));
  }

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

int main(int argc, char** argv) {
  return orv::OrvBenchMain(argc, argv);
}
