#include "many_callers.h"

#include <winsock2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "toolkit/client_library.h"
#include "echo_peer.h"
#include "latency_stats.h"
#include "transport/msgwnd/window_port.h"

namespace orv {

namespace {

constexpr int kCallerWarmUp = 20;

double MicrosecondsBetween(const LARGE_INTEGER& start, const LARGE_INTEGER& end) {
  static const LONGLONG frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f.QuadPart;
  }();
  return static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 / static_cast<double>(frequency);
}

// The one call of a caller kind, and what it holds between calls.
class Caller {
 public:
  bool Set(const std::string& kind, const CallerSetup& setup, std::string* error) {
    frames_ = setup;
    request_ = DatagramSizes(setup.web.request);
    const bool raw = kind.find("raw") != std::string::npos;
    if (raw) {
      if (!echo_.Attach(WindowFromPort(setup.echo_window_port), setup.echo_udp_port, error))
        return false;
    } else if (!library_.Load(error)) {
      return false;
    }
    if (kind == "state") {
      state_ = library_.create_state();
      if (!state_) return Fail("orvCreateStateClient returned null", error);
      call_ = [this] { return GetState(state_); };
    } else if (kind == "web") {
      web_ = library_.create_web();
      if (!web_) return Fail("orvCreateWebStateClient returned null", error);
      call_ = [this] { return GetWeb(web_); };
    } else if (kind == "raw-state") {
      call_ = [this] { return echo_.CopyDataRoundTrip(frames_.state.request, frames_.state.response); };
    } else if (kind == "raw-state-worker") {
      call_ = [this] {
        return echo_.CopyDataRoundTrip(frames_.state.request, frames_.state.response,
                                       CopyDataShape::kWorkerToCaller);
      };
    } else if (kind == "raw-udp") {
      call_ = [this] { return echo_.UdpRoundTrip(request_, frames_.web.response); };
    } else if (kind == "start-state") {
      call_ = [this] {
        IOrvStateClient* client = library_.create_state();
        const bool ok = client != nullptr && GetState(client);
        if (client) library_.release_state(client);
        return ok;
      };
    } else if (kind == "start-web") {
      call_ = [this] {
        IOrvWebStateClient* client = library_.create_web();
        const bool ok = client != nullptr && GetWeb(client);
        if (client) library_.release_web(client);
        return ok;
      };
    } else if (kind == "start-raw-state") {
      call_ = [this] {
        PongReceiver receiver;
        return receiver.Start() && echo_.CopyDataRoundTripTo(receiver, false, frames_.state.request,
                                                             frames_.state.response);
      };
    } else if (kind == "start-raw-udp") {
      call_ = [this] { return echo_.UdpStartUpRoundTrip(request_, frames_.web.response); };
    } else {
      return Fail("unknown caller kind " + kind, error);
    }
    return true;
  }

  ~Caller() {
    if (state_) library_.release_state(state_);
    if (web_) library_.release_web(web_);
  }

  bool Call() { return call_(); }

 private:
  static bool Fail(const std::string& reason, std::string* error) {
    *error = reason;
    return false;
  }
  bool GetState(IOrvStateClient* client) {
    unsigned int value = 0, size = sizeof(text_);
    return client->GetLoginState3(kBenchName1, kBenchName2, &value, data_, text_, &size) != 0;
  }
  bool GetWeb(IOrvWebStateClient* client) {
    unsigned int value = 0, size = sizeof(text_);
    return client->GetLoginState(kBenchWebName, &value, data_, text_, &size) != 0;
  }

  ClientLibrary library_;  // declared first: freed after the clients are released
  IOrvStateClient* state_ = nullptr;
  IOrvWebStateClient* web_ = nullptr;
  EchoPeer echo_;
  CallerSetup frames_;
  std::vector<uint32_t> request_;
  std::function<bool()> call_;
  char data_[1024] = {};
  char text_[80] = {};
};

// One run: waits for the start event, calls for `ms`, writes the samples
// (doubles, microseconds) into `file` and prints "done <calls> <failures>".
void RunOnce(Caller& caller, int ms, const char* event_name, const char* file) {
  HANDLE start = OpenEventA(SYNCHRONIZE, FALSE, event_name);
  if (start) {
    WaitForSingleObject(start, 30000);
    CloseHandle(start);
  }
  std::vector<double> samples;
  samples.reserve(65536);
  int failures = 0;
  LARGE_INTEGER begin, before, after;
  QueryPerformanceCounter(&begin);
  before = begin;
  for (;;) {
    const bool ok = caller.Call();
    QueryPerformanceCounter(&after);
    if (ok) {
      samples.push_back(MicrosecondsBetween(before, after));
    } else {
      ++failures;
    }
    before = after;
    if (MicrosecondsBetween(begin, after) >= ms * 1000.0) break;
  }
  FILE* out = std::fopen(file, "wb");
  const bool written = out != nullptr &&
                       std::fwrite(samples.data(), sizeof(double), samples.size(), out) ==
                           samples.size();
  if (out) std::fclose(out);
  std::printf(written ? "done %zu %d\n" : "failed: cannot write %zu samples (%d)\n",
              samples.size(), failures);
  std::fflush(stdout);
}

}  // namespace

std::vector<std::wstring> CallerArguments(const std::string& kind, const CallerSetup& setup) {
  std::vector<std::wstring> args = {L"--caller", std::wstring(kind.begin(), kind.end())};
  for (uint32_t value : {setup.echo_window_port, static_cast<uint32_t>(setup.echo_udp_port),
                         setup.state.request, setup.state.response, setup.web.request,
                         setup.web.response}) {
    args.push_back(std::to_wstring(value));
  }
  return args;
}

int RunCaller(const std::string& kind, int argc, char** argv) {
  setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
  if (argc != 6) {
    std::printf("failed: a caller takes six numbers\n");
    return 2;
  }
  auto number = [&](int i) { return static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 10)); };
  CallerSetup setup;
  setup.echo_window_port = number(0);
  setup.echo_udp_port = static_cast<uint16_t>(number(1));
  setup.state = {number(2), number(3)};
  setup.web = {number(4), number(5)};
  WSADATA wsa;
  WSAStartup(MAKEWORD(2, 2), &wsa);
  std::string error;
  Caller caller;
  if (!caller.Set(kind, setup, &error)) {
    std::printf("failed: %s\n", error.c_str());
    std::fflush(stdout);
    return 1;
  }
  for (int i = 0; i < kCallerWarmUp; ++i) caller.Call();
  std::printf("ready\n");
  std::fflush(stdout);
  char line[256];
  while (std::fgets(line, sizeof line, stdin)) {
    int ms = 0;
    char event_name[128] = {};
    char file[MAX_PATH] = {};
    if (std::sscanf(line, "run %d %127s %259s", &ms, event_name, file) == 3 && ms > 0) {
      RunOnce(caller, ms, event_name, file);
    } else if (std::strncmp(line, "quit", 4) == 0) {
      break;
    }
  }
  return 0;
}

bool CallerGroup::Start(int count, const CallerSetup& setup, std::string* error) {
  const std::vector<std::wstring> args = CallerArguments(kind_, setup);
  for (int i = 0; i < count; ++i) {
    children_.push_back(std::make_unique<ChildProcess>());
    if (!children_.back()->Start(L"orv_bench.exe", args, ChildProcess::kPipeInputOutput)) {
      *error = "cannot start orv_bench.exe --caller " + kind_;
      return false;
    }
  }
  for (auto& child : children_) {
    std::string line = child->ReadLine();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line != "ready") {
      *error = kind_ + " caller: " + (line.empty() ? "ended before it was ready" : line);
      return false;
    }
  }
  return true;
}

bool CallerGroup::Run(int callers, int ms, int run, ThroughputPoint* point, std::string* error) {
  if (callers > static_cast<int>(children_.size())) {
    *error = "fewer callers started than asked for";
    return false;
  }
  const std::string event_name = "orv-bench-go-" + std::to_string(GetCurrentProcessId()) + "-" +
                                 kind_ + "-" + std::to_string(++runs_);
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, event_name.c_str());
  if (!go) {
    *error = "cannot create the start event";
    return false;
  }
  char temp[MAX_PATH] = {};
  GetTempPathA(MAX_PATH, temp);
  std::vector<std::string> files;
  bool ok = true;
  for (int i = 0; i < callers; ++i) {
    // The folder has no spaces under Wine's default prefix; a name with one
    // would be cut by the caller's reading of its line.
    files.push_back(std::string(temp) + event_name + "-" + std::to_string(i) + ".bin");
    ok = ok && children_[static_cast<size_t>(i)]->WriteLine("run " + std::to_string(ms) + " " +
                                                            event_name + " " + files.back());
  }
  // A moment for every caller to read its line and wait on the event; one
  // that opens it after the start finds it set.
  Sleep(50);
  SetEvent(go);
  std::vector<double> samples;
  long long calls = 0;
  int failures = 0;
  for (int i = 0; i < callers && ok; ++i) {
    std::string line = children_[static_cast<size_t>(i)]->ReadLine();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    long long done = 0;
    int failed = 0;
    if (std::sscanf(line.c_str(), "done %lld %d", &done, &failed) != 2) {
      *error = kind_ + " caller: " + (line.empty() ? "ended in a run" : line);
      ok = false;
      break;
    }
    calls += done;
    failures += failed;
    FILE* in = std::fopen(files[static_cast<size_t>(i)].c_str(), "rb");
    if (in) {
      double value = 0;
      while (std::fread(&value, sizeof value, 1, in) == 1) samples.push_back(value);
      std::fclose(in);
    }
    DeleteFileA(files[static_cast<size_t>(i)].c_str());
  }
  CloseHandle(go);
  if (!ok) {
    if (error->empty()) *error = "cannot write to a caller";
    return false;
  }
  const LatencySummary summary = Summarize(std::move(samples));
  point->name = name_;
  point->panel = panel_;
  point->floor = floor_;
  point->callers = callers;
  point->run = run;
  point->calls_per_s = static_cast<double>(calls) * 1000.0 / ms;
  point->p50_us = summary.p50_us;
  point->p99_us = summary.p99_us;
  point->failures = failures;
  return true;
}

void CallerGroup::Quit() {
  for (auto& child : children_) child->QuitOrTerminate("quit", 5000);
  children_.clear();
}

}  // namespace orv
