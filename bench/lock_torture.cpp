// lock_torture: the registry lock (src/registry/registry_lock.h) against
// participant processes that die and stall. Prints figures; with --check it
// also judges correctness (the short ctest run).
//   usage: lock_torture [--rounds N] [--timeout MS] [--seed S] [--cost N] [--check]
//     --rounds N   rounds of kills (default 1000: 1000 holders ending
//                  themselves, 1000 holders killed by this program at once,
//                  1000 stopped first and then killed, 1000 holders killed
//                  at a uniformly random instant of their loop, 200 waiters)
//     --timeout MS the participants' lock time-out (default 200, the web
//                  client's port lookup)
//     --seed S     the random sequence (default: from the clock; printed)
//     --cost N     timed lock+unlock pairs of each kind (default 20000)
// The participants are child processes of this program (--child ...; see
// torture_participant.h) sharing one lock whose event is named as the
// client-server registry's for a 60-character group: event-only peers,
// holders of ours, one waiter of ours that is killed while it waits and one
// that is suspended (SuspendThread) while it waits. A scoreboard segment
// (torture_board.h) counts two holders inside the lock, entries and
// time-outs.
//
// A round: a holder killed at a uniformly random instant of its loop (a
// random delay from a moment that has nothing to do with where it is, long
// enough to cover whole loops: waiting, entering, inside, leaving, between
// holds all get their share, as a crash at any moment would); every other round a suspension of the suspended waiter (random
// length up to 1.5 time-outs; the other participants of ours must keep
// entering meanwhile); every fifth round a waiter killed at a random instant
// of its wait; a holder asked to end its own process (TerminateProcess) at a
// random instant of its next hold, as a crash inside would; a holder killed by
// this program (TerminateProcess) at a random instant of one of its holds
// (the headline figure: under Wine such a kill reaches the wineserver tens of
// microseconds after the call, while the victim runs on, so it lands
// wherever the victim has got to by then); a holder killed at an exact
// instant of a hold: stopped there (SuspendThread; GetThreadContext returns
// once it has stopped), its place read from its marks and from the lock's
// own objects, then killed, so the lock's own windows show apart from Wine's
// kill latency. A victim stopped inside its release's system call with the
// release not handled yet is let go instead (counted): a suspension there
// can leave the request half handled (the event set, the semaphore's take
// put off until it runs again; see registry_lock.h), which a kill alone never
// does.
// Each victim is replaced by a new process. After each death the lock counts
// as recovered when anyone enters again within one time-out plus kMarginMs,
// late within five, and stuck otherwise: then every participant is paused,
// the lock is reset and the run goes on. Where each victim was when it died
// comes from its own marks (torture_board.h).
//
// --check: exit code 1 when two holders were seen, when a victim that died
// inside the lock or while leaving it left it stuck, when no take-over
// happened, or when a suspended waiter kept other participants of ours out
// while event-only peers got in. The cost is printed, not judged.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "latency_stats.h"
#include "base/scoped_handle.h"
#include "registry/lock_owner.h"
#include "registry/registry_lock.h"
#include "support/child_process.h"
#include "support/registry_lock_objects.h"
#include "torture_board.h"
#include "torture_participant.h"

namespace orv {

namespace torture {

namespace {

constexpr DWORD kMarginMs = 50;
// A kill at a random instant comes up to this long after its victim is picked.
constexpr LONG kAnywhereMaxUs = 5000;
constexpr int kPhaseCount = 4;
const char* const kPhaseNames[kPhaseCount] = {"outside", "waiting/entering", "inside", "leaving"};
// Where in its release a holder stopped while leaving, by the lock's objects.
enum LeavingState { kNotYetHandled, kHandled, kLeavingStateCount };
const char* const kLeavingStateNames[kLeavingStateCount] = {"its release not yet handled",
                                                            "its release handled"};

struct Options {
  int rounds = 1000;
  DWORD timeout_ms = 200;
  unsigned seed = 0;
  int cost_pairs = 20000;
  bool check = false;
  int event_only = 2;
  int holders = 3;
};

// --- cost: lock+unlock against the bare event, uncontended, shuffled ------

struct Cost {
  LatencySummary bare, ours;
};

Cost MeasureCost(const std::string& group, int pairs, std::mt19937& random) {
  ScopedHandle bare(CreateEventA(nullptr, FALSE, TRUE, (group + "-COST-BARE").c_str()));
  RegistryLock ours;
  ours.Create(group + "-COST-OURS");
  std::vector<bool> order(2 * pairs, false);
  std::fill(order.begin(), order.begin() + pairs, true);
  std::shuffle(order.begin(), order.end(), random);
  for (int i = 0; i < 200; ++i) {  // warm-up
    WaitForSingleObject(bare.Get(), INFINITE);
    SetEvent(bare.Get());
    ours.Acquire(INFINITE);
    ours.Release();
  }
  std::vector<double> bare_us, ours_us;
  bare_us.reserve(pairs);
  ours_us.reserve(pairs);
  for (const bool is_ours : order) {
    const LONG64 start = Now();
    if (is_ours) {
      ours.Acquire(INFINITE);
      ours.Release();
    } else {
      WaitForSingleObject(bare.Get(), INFINITE);
      SetEvent(bare.Get());
    }
    (is_ours ? ours_us : bare_us).push_back(Milliseconds(Now() - start) * 1000.0);
  }
  return {Summarize(std::move(bare_us)), Summarize(std::move(ours_us))};
}

// --- the participants ------------------------------------------------------

struct Participant {
  ChildProcess process;
  ScopedHandle thread;  // its waiting thread, for SuspendThread
  LONG slot = 0;
  LONG kind = 0;
  bool alive = true;
};

// What became of the lock after the deaths of one kind of victim.
struct DeathStats {
  enum Outcome { kRecovered, kLate, kStuck, kOutcomeCount };
  int deaths = 0;
  int by_phase[kPhaseCount] = {};
  int outcome[kOutcomeCount] = {};
  int stuck_by_phase[kPhaseCount] = {};
  // Of the deaths while leaving, when their place in the release is known.
  int by_leaving_state[kLeavingStateCount] = {};
  int stuck_by_leaving_state[kLeavingStateCount] = {};
  std::vector<double> takeover_ms;  // death to next entry, when it was taken over
  LONG two_holder = 0;  // two-holder entries seen from the kill to the recovery
};

class Torture {
 public:
  // `own`: the lock's own objects, to read where a stopped victim is and to
  // reset a stuck lock.
  Torture(const Options& options, const std::string& group, Board* board,
          RegistryLockObjects* own)
      : options_(options), group_(group), board_(board), own_(own), random_(options.seed) {}

  bool Spawn(LONG kind);
  bool WaitAllReady(DWORD timeout_ms);
  void Run();
  void Quit();
  void Report(const Cost& cost) const;
  bool Judge() const;

 private:
  Participant* PickReady(LONG kind);
  void MeasureSteadyContention();
  void EndHolderInside();
  void KillHolder();
  void KillHolderExactly();
  void KillHolderAnywhere();
  LeavingState LeavingStateOf(const Participant* p) const;
  void KillWaiter();
  void SuspendWaiter();
  // `p` has been killed or is ending: waits for its end, marks it dead,
  // files what became of the lock and starts a replacement. `leaving_state`:
  // where in its release it died, when known (-1 when not).
  void FileDeath(Participant* p, DeathStats* stats, int leaving_state = -1);
  DeathStats::Outcome AwaitRecovery(LONG entries_before, LONG takeovers_before, double* ms,
                                    bool* taken_over);
  void ResetStuckLock();
  LONG SumOverAll(volatile LONG Slot::*field) const;
  Slot& SlotOf(const Participant* p) const { return board_->slots[p->slot]; }
  void PrintDeaths(const char* what, const DeathStats& stats) const;

  const Options options_;
  const std::string group_;
  Board* board_;
  RegistryLockObjects* own_;
  std::mt19937 random_;
  std::vector<std::unique_ptr<Participant>> participants_;
  LONG next_slot_ = 0;

  DeathStats ended_inside_, killed_holders_, killed_exactly_, killed_anywhere_, killed_waiters_;
  int let_go_ = 0;      // stopped inside its release's system call, let go
  int not_picked_ = 0;  // no participant of the kind ready within 30 s
  int suspensions_ = 0, suspensions_skipped_ = 0;
  int ours_entered_during_ = 0;     // other participants of ours got in
  int only_peers_entered_ = 0;      // event-only peers got in, ours did not
  int nobody_entered_ = 0;          // it had just been given the event
  LONG timeouts_during_ = 0;        // of the others, while it was suspended
  double suspended_ms_ = 0;
  LONG64 steady_entries_[kKindCount] = {};
  int steady_count_[kKindCount] = {};
  LONG steady_timeouts_ = 0;
  double steady_seconds_ = 0;
  int resets_ = 0;
  LONG violations_at_kill_ = 0;  // the board's count as the last victim was picked
};

bool Torture::Spawn(LONG kind) {
  if (next_slot_ >= kMaxSlots) return false;
  auto p = std::make_unique<Participant>();
  p->slot = next_slot_++;
  p->kind = kind;
  const std::vector<std::wstring> arguments = {
      L"--child", std::to_wstring(kind), WideFromAnsi(group_), std::to_wstring(p->slot),
      std::to_wstring(options_.timeout_ms), std::to_wstring(random_())};
  if (!p->process.Start(L"lock_torture.exe", arguments)) return false;
  participants_.push_back(std::move(p));
  return true;
}

bool Torture::WaitAllReady(DWORD timeout_ms) {
  const DWORD start = GetTickCount();
  for (auto& p : participants_) {
    if (!p->alive) continue;
    while (SlotOf(p.get()).entries == 0 || SlotOf(p.get()).thread_id == 0) {
      if (!p->process.StillRunning() || GetTickCount() - start > timeout_ms) return false;
      Sleep(1);
    }
  }
  return true;
}

Participant* Torture::PickReady(LONG kind) {
  violations_at_kill_ = board_->violations;
  // Replacements take a while to start and enter a first time: wait for one.
  const DWORD start = GetTickCount();
  std::vector<Participant*> ready;
  for (;;) {
    for (auto& p : participants_) {
      if (p->alive && p->kind == kind && SlotOf(p.get()).entries > 0) ready.push_back(p.get());
    }
    if (!ready.empty()) break;
    if (GetTickCount() - start > 30000) {
      ++not_picked_;
      return nullptr;
    }
    Sleep(1);
  }
  return ready[std::uniform_int_distribution<size_t>(0, ready.size() - 1)(random_)];
}

LONG Torture::SumOverAll(volatile LONG Slot::*field) const {
  LONG sum = 0;
  for (const auto& p : participants_) sum += SlotOf(p.get()).*field;
  return sum;
}

DeathStats::Outcome Torture::AwaitRecovery(LONG entries_before, LONG takeovers_before,
                                           double* ms, bool* taken_over) {
  const LONG64 start = Now();
  for (;;) {
    const double since = Milliseconds(Now() - start);
    if (board_->entries_total != entries_before) {
      *ms = since;
      *taken_over = SumOverAll(&Slot::takeovers) != takeovers_before;
      return since <= options_.timeout_ms + kMarginMs ? DeathStats::kRecovered
                                                      : DeathStats::kLate;
    }
    if (since > 5.0 * options_.timeout_ms) return DeathStats::kStuck;
    Sleep(1);
  }
}

void Torture::ResetStuckLock() {
  InterlockedExchange(&board_->pause, 1);
  // One that has not reached its loop yet will find the pause there.
  const DWORD start = GetTickCount();
  bool all_paused = true;
  for (auto& p : participants_) {
    while (p->alive && SlotOf(p.get()).thread_id && !SlotOf(p.get()).idle) {
      if (GetTickCount() - start > 10 * options_.timeout_ms) {
        all_paused = false;
        break;
      }
      Sleep(1);
    }
  }
  if (all_paused) {
    // Nobody is inside or waiting: the event is consumed by the dead one.
    ++resets_;
    ScopedHandle event(OpenEventA(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE,
                                  EventName(group_).c_str()));
    own_->Reset();
    WaitForSingleObject(event.Get(), 0);
    SetEvent(event.Get());
    InterlockedExchange(&board_->holder, 0);
  } else {
    std::fprintf(stderr, "lock_torture: a participant did not pause; the lock is left as it is\n");
  }
  InterlockedExchange(&board_->pause, 0);
}

void Torture::FileDeath(Participant* p, DeathStats* stats, int leaving_state) {
  Slot& slot = SlotOf(p);
  const LONG violations_before = violations_at_kill_;
  if (!p->process.WaitExit(20000)) p->process.Terminate(9, 20000);  // never marked dead alive
  slot.dead = 1;
  p->alive = false;
  p->thread.Reset();
  const LONG entries_before = board_->entries_total;
  const LONG takeovers_before = SumOverAll(&Slot::takeovers);
  const LONG raw_phase = slot.phase;
  const int phase = raw_phase >= 0 && raw_phase < kPhaseCount ? raw_phase : 0;
  ++stats->deaths;
  ++stats->by_phase[phase];
  if (phase == kLeaving && leaving_state >= 0) ++stats->by_leaving_state[leaving_state];

  double ms = 0;
  bool taken_over = false;
  const DeathStats::Outcome outcome = AwaitRecovery(entries_before, takeovers_before, &ms,
                                                    &taken_over);
  ++stats->outcome[outcome];
  stats->two_holder += board_->violations - violations_before;
  if (outcome != DeathStats::kStuck && taken_over) stats->takeover_ms.push_back(ms);
  if (outcome == DeathStats::kStuck) {
    ++stats->stuck_by_phase[phase];
    if (phase == kLeaving && leaving_state >= 0) ++stats->stuck_by_leaving_state[leaving_state];
    ResetStuckLock();
  }
  p->process.CloseProcess();
  Spawn(p->kind);
}

void Torture::EndHolderInside() {
  Participant* p = PickReady(kHolder);
  if (!p) return;
  SlotOf(p).end_inside = 1;
  FileDeath(p, &ended_inside_);
}

void Torture::KillHolder() {
  Participant* p = PickReady(kHolder);
  if (!p) return;
  Slot& slot = SlotOf(p);
  // Catch it entering afresh, then kill at a random instant of that hold.
  const LONG serial = slot.hold_serial;
  const LONG64 deadline = Now() + 2 * TicksPerSecond();
  while ((slot.hold_serial == serial || slot.phase != kInside) && Now() < deadline)
    YieldProcessor();
  const LONG64 start = slot.hold_start;
  const LONG hold_us = std::max<LONG>(static_cast<LONG>(slot.hold_us), 1);
  SpinUntil(start + Ticks(std::uniform_int_distribution<LONG>(0, hold_us - 1)(random_)));
  TerminateProcess(p->process.Handle(), 9);
  FileDeath(p, &killed_holders_);
}

LeavingState Torture::LeavingStateOf(const Participant*) const {
  // It is the holder of ours (it marked itself leaving, not yet outside).
  return own_->HolderInside() ? kNotYetHandled : kHandled;
}

void Torture::KillHolderExactly() {
  Participant* p = PickReady(kHolder);
  if (!p) return;
  Slot& slot = SlotOf(p);
  ScopedHandle thread(OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT, FALSE,
                                 static_cast<DWORD>(slot.thread_id)));
  if (!thread) return;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // Catch it entering afresh, then stop it at a random instant of that hold.
    const LONG serial = slot.hold_serial;
    const LONG64 deadline = Now() + 2 * TicksPerSecond();
    while ((slot.hold_serial == serial || slot.phase != kInside) && Now() < deadline)
      YieldProcessor();
    const LONG hold_us = std::max<LONG>(static_cast<LONG>(slot.hold_us), 1);
    SpinUntil(slot.hold_start +
              Ticks(std::uniform_int_distribution<LONG>(0, hold_us - 1)(random_)));
    SuspendThread(thread.Get());
    CONTEXT context = {};
    context.ContextFlags = CONTEXT_CONTROL;
    GetThreadContext(thread.Get(), &context);  // returns once it has stopped
#ifdef _WIN64
    const uint64_t ip = context.Rip;
#else
    const uint64_t ip = context.Eip;
#endif
    const bool in_own_code = ip - static_cast<uint64_t>(slot.image_base) <
                             static_cast<uint64_t>(slot.image_size);
    int leaving_state = -1;
    if (slot.phase == kLeaving) {
      leaving_state = LeavingStateOf(p);
      if (leaving_state == kNotYetHandled && !in_own_code) {
        ++let_go_;
        ResumeThread(thread.Get());
        continue;
      }
    }
    TerminateProcess(p->process.Handle(), 9);
    FileDeath(p, &killed_exactly_, leaving_state);
    return;
  }
  ResumeThread(thread.Get());
}

void Torture::KillHolderAnywhere() {
  Participant* p = PickReady(kHolder);
  if (!p) return;
  // From now, which is nowhere in particular of its loop, a delay of up to
  // kAnywhereMaxUs, several whole loops (a hold, a gap and a contended wait).
  SpinUntil(Now() + Ticks(std::uniform_int_distribution<LONG>(0, kAnywhereMaxUs)(random_)));
  TerminateProcess(p->process.Handle(), 9);
  FileDeath(p, &killed_anywhere_);
}

void Torture::KillWaiter() {
  Participant* p = PickReady(kWaiterKilled);
  if (!p) return;
  Slot& slot = SlotOf(p);
  // Catch it waiting, then kill it at a random instant while it still waits.
  const LONG64 deadline = Now() + 2 * TicksPerSecond();
  for (;;) {
    while (slot.phase != kWaiting && Now() < deadline) YieldProcessor();
    SpinUntil(Now() + Ticks(std::uniform_int_distribution<LONG>(0, kHoldMaxUs)(random_)));
    if (slot.phase == kWaiting || Now() >= deadline) break;
  }
  TerminateProcess(p->process.Handle(), 9);
  FileDeath(p, &killed_waiters_);
}

void Torture::SuspendWaiter() {
  Participant* p = PickReady(kWaiterSuspended);
  if (!p) return;
  Slot& slot = SlotOf(p);
  if (!p->thread) {
    p->thread.Reset(OpenThread(THREAD_SUSPEND_RESUME, FALSE, static_cast<DWORD>(slot.thread_id)));
    if (!p->thread) return;
  }
  // Suspend it while it waits; if it turns out to have got in, let it go on.
  bool waiting = false;
  for (int attempt = 0; attempt < 200 && !waiting; ++attempt) {
    const LONG64 deadline = Now() + TicksPerSecond();
    while (slot.phase != kWaiting && Now() < deadline) YieldProcessor();
    SuspendThread(p->thread.Get());
    waiting = slot.phase == kWaiting;
    if (!waiting) ResumeThread(p->thread.Get());
  }
  if (!waiting) {
    ++suspensions_skipped_;
    return;
  }
  ++suspensions_;
  const LONG all_before = board_->entries_total, ours_before = board_->entries_ours;
  const LONG timeouts_before = SumOverAll(&Slot::timeouts);
  const DWORD length =
      std::uniform_int_distribution<DWORD>(10, options_.timeout_ms * 3 / 2)(random_);
  Sleep(length);
  const LONG all = board_->entries_total - all_before, ours = board_->entries_ours - ours_before;
  timeouts_during_ += SumOverAll(&Slot::timeouts) - timeouts_before;
  ResumeThread(p->thread.Get());
  suspended_ms_ += length;
  if (ours > 0) ++ours_entered_during_;
  else if (all > 0) ++only_peers_entered_;
  else ++nobody_entered_;
}

void Torture::MeasureSteadyContention() {
  std::vector<LONG> before(participants_.size());
  for (size_t i = 0; i < participants_.size(); ++i) before[i] = SlotOf(participants_[i].get()).entries;
  const LONG timeouts_before = SumOverAll(&Slot::timeouts);
  const LONG64 start = Now();
  Sleep(2000);
  steady_seconds_ = Milliseconds(Now() - start) / 1000.0;
  for (size_t i = 0; i < participants_.size(); ++i) {
    const Participant* p = participants_[i].get();
    steady_entries_[p->kind] += SlotOf(p).entries - before[i];
    ++steady_count_[p->kind];
  }
  steady_timeouts_ = SumOverAll(&Slot::timeouts) - timeouts_before;
}

void Torture::Run() {
  MeasureSteadyContention();
  for (int round = 0; round < options_.rounds; ++round) {
    if (round % 2 == 0) SuspendWaiter();
    if (round % 5 == 0) KillWaiter();
    EndHolderInside();
    KillHolder();
    KillHolderExactly();
    KillHolderAnywhere();
    if ((round + 1) % 100 == 0)
      std::fprintf(stderr, "lock_torture: round %d of %d\n", round + 1, options_.rounds);
  }
}

void Torture::Quit() {
  InterlockedExchange(&board_->quit, 1);
  for (auto& p : participants_) {
    if (p->alive && !p->process.WaitExit(5 * options_.timeout_ms + 5000))
      p->process.Terminate(1, 5000);
  }
}

void Torture::PrintDeaths(const char* what, const DeathStats& stats) const {
  std::printf("%s: %d\n", what, stats.deaths);
  std::printf("  where it died, by its own marks:");
  for (int i = 0; i < kPhaseCount; ++i)
    std::printf(" %s %d%s", kPhaseNames[i], stats.by_phase[i], i + 1 < kPhaseCount ? "," : "\n");
  const double percent = stats.deaths ? 100.0 * stats.outcome[DeathStats::kRecovered] / stats.deaths : 0;
  std::printf("  lock recovered within one time-out: %d (%.1f%%), late: %d, stuck: %d;"
              " two-holder entries: %ld\n",
              stats.outcome[DeathStats::kRecovered], percent, stats.outcome[DeathStats::kLate],
              stats.outcome[DeathStats::kStuck], static_cast<long>(stats.two_holder));
  if (stats.outcome[DeathStats::kStuck]) {
    std::printf("  stuck after dying:");
    for (int i = 0; i < kPhaseCount; ++i)
      std::printf(" %s %d%s", kPhaseNames[i], stats.stuck_by_phase[i], i + 1 < kPhaseCount ? "," : "\n");
  }
  int known_leaving = 0;
  for (int i = 0; i < kLeavingStateCount; ++i) known_leaving += stats.by_leaving_state[i];
  if (known_leaving) {
    std::printf("  leaving, by the lock's objects (died / stuck):");
    for (int i = 0; i < kLeavingStateCount; ++i)
      std::printf(" %s %d / %d%s", kLeavingStateNames[i], stats.by_leaving_state[i],
                  stats.stuck_by_leaving_state[i], i + 1 < kLeavingStateCount ? "," : "\n");
  }
  std::vector<double> ms = stats.takeover_ms;
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    std::printf("  taken over: %zu; entered again after median %.1f ms, max %.1f ms\n", ms.size(),
                ms[ms.size() / 2], ms.back());
  }
}

void Torture::Report(const Cost& cost) const {
  std::printf("Participants: %d event-only peers, %d holders of ours, 1 waiter of ours killed"
              " while it waits, 1 suspended while it waits\n",
              options_.event_only, options_.holders);
  std::printf("Holds %ld-%ld us (spun), gaps 0-%ld us, lock time-out %lu ms\n",
              static_cast<long>(kHoldMinUs), static_cast<long>(kHoldMaxUs),
              static_cast<long>(kGapMaxUs), static_cast<unsigned long>(options_.timeout_ms));
  std::printf("Steady contention, %.1f s, all alive: entries per participant per second\n",
              steady_seconds_);
  for (int kind = 0; kind < kKindCount; ++kind) {
    if (!steady_count_[kind]) continue;
    std::printf("  %-34s %8.0f  (%d of them)\n", KindName(kind),
                steady_entries_[kind] / steady_seconds_ / steady_count_[kind], steady_count_[kind]);
  }
  std::printf("  time-outs meanwhile: %ld\n", static_cast<long>(steady_timeouts_));

  PrintDeaths("Holders ending themselves (TerminateProcess) at a random instant of a hold",
              ended_inside_);
  PrintDeaths("Holders killed by this program (TerminateProcess) at a random instant of a hold",
              killed_holders_);
  PrintDeaths("Holders stopped at a random instant of a hold (SuspendThread), then killed",
              killed_exactly_);
  std::printf("  let go instead: %d (stopped inside the system call of a release not yet"
              " handled)\n",
              let_go_);
  PrintDeaths("Holders killed by this program (TerminateProcess) at a uniformly random instant"
              " of their loop",
              killed_anywhere_);
  PrintDeaths("Waiters killed at a random instant of a wait", killed_waiters_);
  std::printf("Waiter suspensions: %d, %.1f s in all (%d skipped: never caught waiting)\n",
              suspensions_, suspended_ms_ / 1000.0, suspensions_skipped_);
  std::printf("  other participants of ours entered meanwhile: %d; only event-only peers: %d;"
              " nobody (it had just been given the event): %d\n",
              ours_entered_during_, only_peers_entered_, nobody_entered_);
  std::printf("  time-outs of the others meanwhile: %ld\n", static_cast<long>(timeouts_during_));
  std::printf("Lock resets after a stuck lock: %d\n", resets_);
  if (not_picked_)
    std::printf("Deaths left out (no participant of the kind ready): %d\n", not_picked_);

  LONG64 entries[kKindCount] = {}, takeovers[kKindCount] = {}, timeouts[kKindCount] = {};
  for (const auto& p : participants_) {
    entries[p->kind] += SlotOf(p.get()).entries;
    takeovers[p->kind] += SlotOf(p.get()).takeovers;
    timeouts[p->kind] += SlotOf(p.get()).timeouts;
  }
  std::printf("Whole run, by kind: entries / take-overs / time-outs\n");
  for (int kind = 0; kind < kKindCount; ++kind) {
    std::printf("  %-34s %9lld / %5lld / %6lld\n", KindName(kind),
                static_cast<long long>(entries[kind]), static_cast<long long>(takeovers[kind]),
                static_cast<long long>(timeouts[kind]));
  }
  std::printf("Two-holder violations: %ld\n", static_cast<long>(board_->violations));

  std::printf("Cost, uncontended, in shuffled order, same run:\n");
  std::printf("%s\n", SummaryLine("  bare event (wait + set)", cost.bare).c_str());
  std::printf("%s\n", SummaryLine("  registry lock (Acquire + Release)", cost.ours).c_str());
  std::printf("%s\n", RatioLine("  registry lock / bare event", cost.ours, cost.bare).c_str());
}

bool Torture::Judge() const {
  bool ok = true;
  auto fail = [&ok](const char* why) {
    std::printf("CHECK FAILED: %s\n", why);
    ok = false;
  };
  if (board_->violations != 0) fail("two holders inside the lock");
  for (const DeathStats* s :
       {&ended_inside_, &killed_holders_, &killed_exactly_, &killed_anywhere_, &killed_waiters_}) {
    if (s->stuck_by_phase[kInside]) fail("a death inside the lock left it stuck");
    if (s->stuck_by_phase[kLeaving]) fail("a death while leaving the lock left it stuck");
  }
  if (killed_anywhere_.outcome[DeathStats::kStuck])
    fail("a death at a random instant of the loop left the lock stuck");
  if (ended_inside_.deaths == 0 || ended_inside_.takeover_ms.empty()) fail("no take-over");
  if (only_peers_entered_) fail("a suspended waiter kept the others of ours out");
  return ok;
}

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--rounds" && has_value) options->rounds = std::atoi(argv[++i]);
    else if (arg == "--timeout" && has_value) options->timeout_ms = std::strtoul(argv[++i], nullptr, 0);
    else if (arg == "--seed" && has_value) options->seed = std::strtoul(argv[++i], nullptr, 0);
    else if (arg == "--cost" && has_value) options->cost_pairs = std::atoi(argv[++i]);
    else if (arg == "--check") options->check = true;
    else return false;
  }
  return options->rounds >= 0 && options->timeout_ms >= 20 && options->cost_pairs > 0;
}

}  // namespace

int LockTortureMain(int argc, char** argv) {
  if (argc == 7 && std::strcmp(argv[1], "--child") == 0) {
    ParticipantOptions child;
    child.kind = std::atol(argv[2]);
    child.group = argv[3];
    child.slot = std::atol(argv[4]);
    child.timeout_ms = std::strtoul(argv[5], nullptr, 0);
    child.seed = std::strtoul(argv[6], nullptr, 0);
    return RunParticipant(child);
  }
  Options options;
  options.seed = GetTickCount();
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr, "usage: lock_torture [--rounds N] [--timeout MS] [--seed S] [--cost N]"
                         " [--check]\n");
    return 2;
  }
  const std::string group = GroupName(GetCurrentProcessId());
  std::printf("Lock torture: seed %u, %d rounds, lock event name of %zu characters\n",
              options.seed, options.rounds, EventName(group).size());
  std::fflush(stdout);

  std::mt19937 random(options.seed);
  const Cost cost = MeasureCost(group, options.cost_pairs, random);

  BoardMapping board;
  if (!board.Create(BoardName(group))) {
    std::fprintf(stderr, "lock_torture: cannot create the board\n");
    return 2;
  }
  // Keeps the lock's objects for the whole run; never takes the lock.
  RegistryLock keeper;
  if (!keeper.Create(EventName(group)) || !keeper.CanTakeOver()) {
    std::fprintf(stderr, "lock_torture: cannot create the lock\n");
    return 2;
  }
  RegistryLockObjects own(EventName(group));
  if (!own.Valid()) {
    std::fprintf(stderr, "lock_torture: cannot open the lock's own objects\n");
    return 2;
  }
  Torture torture(options, group, board.Get(), &own);
  bool started = true;
  for (int i = 0; i < options.event_only; ++i) started = started && torture.Spawn(kEventOnly);
  for (int i = 0; i < options.holders; ++i) started = started && torture.Spawn(kHolder);
  started = started && torture.Spawn(kWaiterKilled) && torture.Spawn(kWaiterSuspended);
  if (!started || !torture.WaitAllReady(30000)) {
    std::fprintf(stderr, "lock_torture: the participants did not start\n");
    torture.Quit();
    return 2;
  }
  torture.Run();
  torture.Quit();
  torture.Report(cost);
  if (!options.check) return 0;
  return torture.Judge() ? 0 : 1;
}

}  // namespace torture

}  // namespace orv

int main(int argc, char** argv) {
  return orv::torture::LockTortureMain(argc, argv);
}
