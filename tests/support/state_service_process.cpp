/*
 * Runs the service as a child process and turns its piped output into a line list, which a reader
 * thread fills and the waiting methods search under one lock. The id and port getters give zero
 * until WaitReady() has parsed the ready line. On the way down the process ends first, then the
 * reader is joined, then the journal file is deleted. Journal lines come from that file on demand,
 * without the lock.
 */
#include "support/state_service_process.h"

#include <cstdio>

#include "base/scoped_handle.h"

namespace orv {

namespace {

// A journal path no other run of this process or another one uses.
std::wstring FreshJournalPath() {
  static int runs = 0;
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + L"orv-state-journal-" + std::to_wstring(GetCurrentProcessId()) +
         L"-" + std::to_wstring(++runs) + L".txt";
}

}  // namespace

StateServiceProcess::StateServiceProcess(const std::vector<std::wstring>& arguments,
                                         JournalFile journal, const wchar_t* exe,
                                         DWORD creation_flags) {
  std::vector<std::wstring> all;
  if (journal == kOwnJournal) {
    journal_ = FreshJournalPath();
    // Process ids are reused, so a leftover file of the same name could otherwise show old lines
    // in Journal().
    DeleteFileW(journal_.c_str());
    all = {L"--journal", journal_};
  }
  all.insert(all.end(), arguments.begin(), arguments.end());
  if (!child_.Start(exe, all, ChildProcess::kPipeOutput, 0, creation_flags))
    return;
  // Started only once the child runs, because the thread reads the child's output pipe.
  reader_ = std::thread([this] { ReadLines(); });
}

StateServiceProcess::~StateServiceProcess() {
  if (child_.StillRunning()) Stop();
  // The reader ends when the pipe closes, so the process is stopped first; destroying a
  // std::thread that is still joinable would terminate the test program.
  if (reader_.joinable()) reader_.join();
  if (!journal_.empty()) DeleteFileW(journal_.c_str());
}

bool StateServiceProcess::WaitReady(DWORD wait_ms) {
  std::string line;
  if (!WaitLine("ready ", wait_ms, &line)) return false;
  unsigned id = 0, port = 0, udp_port = 0;
  unsigned long pid = 0;
  // The port is read as hex, the other numbers as decimal: "port 1F90" gives 8080.
  if (std::sscanf(line.c_str(), "ready node %u port %x pid %lu udp %u", &id, &port, &pid,
                  &udp_port) != 4)
    return false;
  node_id_ = id;
  port_ = port;
  udp_port_ = udp_port;
  return pid == child_.Pid() && id != 0 && port != 0 && udp_port != 0 && udp_port <= 0xFFFF;
}

bool StateServiceProcess::WaitLine(const std::string& prefix, DWORD wait_ms,
                                   std::string* found) {
  std::unique_lock<std::mutex> guard(lock_);
  bool seen = false;
  // The condition is checked before the first sleep and scans from the oldest line, so a line that
  // came earlier is found at once, and the same prefix finds the same line again. It also holds
  // when the output ends; `seen` tells the two apart.
  changed_.wait_for(guard, std::chrono::milliseconds(wait_ms), [&] {
    for (const std::string& line : lines_) {
      if (line.compare(0, prefix.size(), prefix) == 0) {
        *found = line;
        seen = true;
        return true;
      }
    }
    return output_ended_;
  });
  return seen;
}

std::vector<std::string> StateServiceProcess::Lines() {
  std::lock_guard<std::mutex> guard(lock_);
  return lines_;
}

bool StateServiceProcess::RequestStop() {
  const std::wstring name = L"orv-state-service-stop-" + std::to_wstring(child_.Pid());
  ScopedHandle stop(OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str()));
  return stop.Valid() && SetEvent(stop.Get());
}

bool StateServiceProcess::WaitExit(DWORD wait_ms, DWORD* code) {
  if (!child_.Started() || !child_.WaitExit(wait_ms)) return false;
  child_.GetExitCode(code);
  // Lines() is complete after this join; a repeated call finds nothing left to join.
  if (reader_.joinable()) reader_.join();
  return true;
}

bool StateServiceProcess::Stop() {
  if (!child_.Started()) return false;
  DWORD code = 1;
  if (child_.StillRunning()) {
    // The result is not needed: with no event to set, the wait below runs out and the child is
    // terminated.
    RequestStop();
    if (!WaitExit(10000, &code)) {
      child_.Terminate(1, 5000);
      return false;
    }
  }
  return child_.GetExitCode(&code) && code == 0;
}

std::vector<std::string> StateServiceProcess::Journal() const {
  std::vector<std::string> lines;
  if (journal_.empty()) return lines;
  std::FILE* file = _wfopen(journal_.c_str(), L"rb");
  if (file == nullptr) return lines;
  std::string line;
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
    // Only a line break completes a line, so one still being written is left out until a later
    // read.
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (c != '\r') {
      line += static_cast<char>(c);
    }
  }
  std::fclose(file);
  return lines;
}

std::vector<std::string> StateServiceProcess::WaitForJournalLines(size_t count,
                                                                  DWORD wait_ms) const {
  const DWORD start = GetTickCount();
  std::vector<std::string> lines = Journal();
  // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
  // ms. After a timeout the caller gets the shorter list.
  while (lines.size() < count && GetTickCount() - start < wait_ms) {
    Sleep(10);
    lines = Journal();
  }
  return lines;
}

void StateServiceProcess::ReadLines() {
  std::string line;
  char c = 0;
  DWORD got = 0;
  while (ReadFile(child_.Output(), &c, 1, &got, nullptr) && got == 1) {
    if (c == '\r') continue;
    if (c != '\n') {
      line += c;
      continue;
    }
    // Only the finished line needs the lock; `line` belongs to this thread.
    std::lock_guard<std::mutex> guard(lock_);
    lines_.push_back(line);
    line.clear();
    changed_.notify_all();
  }
  std::lock_guard<std::mutex> guard(lock_);
  output_ended_ = true;
  changed_.notify_all();
}

std::string JournalFields(const std::string& line) {
  const size_t size_at = line.find(" size=");
  if (size_at == std::string::npos) return std::string();
  // The search starts past the blank before "size=", so "... size=8 a=1 ok" gives "a=1 ok", and a
  // line that ends with the size gives an empty string.
  const size_t end = line.find(' ', size_at + 1);
  return end == std::string::npos ? std::string() : line.substr(end + 1);
}

std::vector<std::string> JournalLinesOf(const std::vector<std::string>& journal,
                                        unsigned int command) {
  char prefix[32];
  // The closing blank keeps 0x2000 from matching 0x20001.
  std::snprintf(prefix, sizeof prefix, "cmd=0x%X ", command);
  std::vector<std::string> out;
  for (const std::string& line : journal) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

}  // namespace orv
