// The non-blocking helper of the SDK (include/orvlumenclient_async.hpp) in a
// game's frame loop on the test thread, with the DLL linked as a game links
// it, against the reference service absent, hung (every thread of it
// suspended), and killed during a call and started again. The game thread
// must stay within 2 ms a frame inside the helper (its requests, Poll() and
// Close(), timed with the game thread's own clock; the frames' own pacing is
// not counted), all but a few preempted frames, and never come near a
// client's time-out; every request must get exactly one result.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

#include "orvlumenclient_async.hpp"
#include "support/state_service_process.h"
#include "support/suspended_process.h"

namespace orv {

namespace {

constexpr double kFrameBudgetMs = 2.0;
// A thread that is preempted on a loaded machine (the test suite runs many
// Wine programs at once) loses whole scheduler ticks inside a frame, which
// its own clock cannot tell from blocking. Blocking on the service would
// last at least the shortest time-out of a call the game makes (200 ms);
// preemption is rare. So: no frame may come near a time-out, and nearly all
// must stay within the budget.
constexpr double kNeverMs = 100.0;
constexpr double kOverBudgetShare = 0.02;

// The game: frames that make requests and Poll() the helper (either kind),
// the time spent inside the helper per frame, and the ledger of requests
// and results.
template <class Client>
class GameLoopOf {
 public:
  explicit GameLoopOf(Client& client) : client_(client) { QueryPerformanceFrequency(&frequency_); }

  // The callback every request gets: it keeps the result.
  AsyncCallback Record() {
    return [this](const AsyncResult& r) { results_.push_back(r); };
  }

  // Runs `request` (a call of the helper that returns its request id) in
  // the frame's timed part.
  template <class Request>
  AsyncRequestId Timed(Request request) {
    const LONGLONG start = Now();
    const AsyncRequestId id = request();
    in_helper_ += Now() - start;
    requested_.push_back(id);
    return id;
  }

  // Ends the frame: Poll() (timed; the callbacks only keep their result)
  // and a short pause.
  void EndFrame() {
    const LONGLONG start = Now();
    client_.Poll();
    in_helper_ += Now() - start;
    longest_ = std::max(longest_, in_helper_);
    if (1000.0 * in_helper_ / frequency_.QuadPart > kFrameBudgetMs) ++over_budget_;
    in_helper_ = 0;
    ++frames_;
    Sleep(5);
  }

  // Frames for `ms`, each making the requests of `each(frame)` first.
  template <class Each>
  void Frames(DWORD ms, Each each) {
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
      each(frames_);
      EndFrame();
    }
  }
  void Frames(DWORD ms) {
    Frames(ms, [](int) {});
  }
  // Frames until the result of `id` came, `ms` at most: true when it came.
  bool FramesUntilResult(AsyncRequestId id, DWORD ms) {
    const DWORD start = GetTickCount();
    while (ResultOf(id) == nullptr && GetTickCount() - start < ms) EndFrame();
    return ResultOf(id) != nullptr;
  }

  // Close(0) as the game's last frame does it.
  void Close() {
    const LONGLONG start = Now();
    client_.Close(0);
    longest_ = std::max(longest_, in_helper_ + Now() - start);
    in_helper_ = 0;
  }

  double LongestFrameMs() const { return 1000.0 * longest_ / frequency_.QuadPart; }
  int FrameCount() const { return frames_; }
  int FramesOverBudget() const { return over_budget_; }
  const std::vector<AsyncResult>& Results() const { return results_; }
  const AsyncResult* ResultOf(AsyncRequestId id) const {
    for (const AsyncResult& r : results_) {
      if (r.id == id) return &r;
    }
    return nullptr;
  }
  size_t CountOf(AsyncStatus status) const {
    return std::count_if(results_.begin(), results_.end(),
                         [status](const AsyncResult& r) { return r.status == status; });
  }

  // Every request got exactly one result, and no result came for anything
  // else.
  void ExpectOneResultEach() const {
    std::map<AsyncRequestId, int> seen;
    for (const AsyncResult& r : results_) ++seen[r.id];
    for (AsyncRequestId id : requested_) EXPECT_EQ(1, seen[id]) << "request " << id;
    EXPECT_EQ(requested_.size(), results_.size());
  }

 private:
  static LONGLONG Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
  }

  Client& client_;
  LARGE_INTEGER frequency_;
  LONGLONG in_helper_ = 0;
  LONGLONG longest_ = 0;
  int frames_ = 0;
  int over_budget_ = 0;
  std::vector<AsyncRequestId> requested_;
  std::vector<AsyncResult> results_;
};
using GameLoop = GameLoopOf<AsyncStateClient>;

// What a game asks in a frame: its window handle every other frame (not
// awaited), its game information and the service's presence now and then,
// and every twentieth frame a login state (awaited).
void RequestsOfAFrame(AsyncStateClient& client, GameLoop& game, int frame) {
  if (frame % 2 == 0) {
    game.Timed([&] { return client.UpdateWindowGameHandle(0x10000 + frame, game.Record()); });
  }
  if (frame % 5 == 0) {
    game.Timed(
        [&] { return client.SetGameInfo(1, 2, 3, 4, "async-game", "frame loop", game.Record()); });
  }
  if (frame % 20 == 0) {
    game.Timed([&] { return client.IsServerAlive(game.Record()); });
    game.Timed([&] { return client.GetLoginState3("async-game", "frame loop", game.Record()); });
  }
}

// The service answers: a state recorded comes back through the helper.
void ExpectRoundTrip(AsyncStateClient& client, GameLoop& game, unsigned int value, DWORD wait_ms) {
  const AsyncRequestId set = game.Timed([&] {
    return client.SetLoginState2("async-game", "frame loop", value, 2, 3, "round trip",
                                 game.Record());
  });
  const AsyncRequestId get =
      game.Timed([&] { return client.GetLoginState3("async-game", "frame loop", game.Record()); });
  ASSERT_TRUE(game.FramesUntilResult(get, wait_ms));
  const AsyncResult* set_result = game.ResultOf(set);
  ASSERT_NE(nullptr, set_result);
  EXPECT_EQ(AsyncStatus::kCompleted, set_result->status);
  EXPECT_EQ(1, set_result->ok) << "error " << set_result->error;
  const AsyncResult& r = *game.ResultOf(get);
  EXPECT_EQ(AsyncStatus::kCompleted, r.status);
  ASSERT_EQ(1, r.ok) << "error " << r.error;
  EXPECT_EQ(0u, r.error);
  EXPECT_EQ(value, r.value);
  EXPECT_EQ("round trip", r.text);
}

// After the game closed the helper: the frames stayed within the budget,
// each request had its one result, and the worker released its client and
// ended on its own (after the call it was in: up to its 30 s time-out).
template <class Client>
void ExpectClosedWell(Client& client, GameLoopOf<Client>& game) {
  std::printf("longest time of a frame inside the helper: %.3f ms (%d frames, %d over %.0f ms, %u "
              "results)\n",
              game.LongestFrameMs(), game.FrameCount(), game.FramesOverBudget(), kFrameBudgetMs,
              static_cast<unsigned>(game.Results().size()));
  EXPECT_LE(game.LongestFrameMs(), kNeverMs) << game.FrameCount() << " frames";
  EXPECT_LE(game.FramesOverBudget(), 1 + static_cast<int>(kOverBudgetShare * game.FrameCount()))
      << game.FrameCount() << " frames";
  game.ExpectOneResultEach();
  EXPECT_EQ(0u, client.Outstanding());
  EXPECT_TRUE(client.Close(40000));
  for (const AsyncResult& r : game.Results()) {
    if (r.status == AsyncStatus::kAborted) {
      EXPECT_EQ(995u, r.error) << r.operation;
    } else if (r.status == AsyncStatus::kRefused) {
      EXPECT_EQ(170u, r.error) << r.operation;
    }
    if (r.status != AsyncStatus::kCompleted) {
      EXPECT_EQ(0, r.ok) << r.operation;
    }
  }
}

TEST(AsyncClientTest, ServiceAbsent) {
  AsyncStateClient client;
  GameLoop game(client);
  game.Frames(1500, [&](int frame) { RequestsOfAFrame(client, game, frame); });
  game.Close();
  ExpectClosedWell(client, game);
  for (const AsyncResult& r : game.Results()) {
    if (r.status == AsyncStatus::kCompleted &&
        std::string(r.operation) != "UpdateWindowGameHandle" &&
        std::string(r.operation) != "SetGameInfo") {
      EXPECT_EQ(0, r.ok) << r.operation;  // no service answers, none is there
    }
  }
}

TEST(AsyncClientTest, ServiceHung) {
  StateServiceProcess service;
  ASSERT_TRUE(service.WaitReady());
  // A small bound, so that the frames below also meet the refusal.
  AsyncStateClient client(16);
  GameLoop game(client);
  ExpectRoundTrip(client, game, 7, 20000);
  {
    SuspendedProcess hung(service.Pid());
    ASSERT_GT(hung.Threads(), 0u);
    game.Frames(1500, [&](int frame) { RequestsOfAFrame(client, game, frame); });
    // Closed while a call waits for the hung service and requests queue
    // behind it.
    game.Close();
  }
  ExpectClosedWell(client, game);
  EXPECT_GT(game.CountOf(AsyncStatus::kAborted), 0u);
  EXPECT_GT(game.CountOf(AsyncStatus::kRefused), 0u);
  EXPECT_TRUE(service.Stop());
}

TEST(AsyncClientTest, ServiceKilledDuringACallAndStartedAgain) {
  // GetClientVKey (0x20001035) gets no answer: that call stays in flight.
  std::unique_ptr<StateServiceProcess> service(
      new StateServiceProcess({L"--no-answer", L"0x20001035"}));
  ASSERT_TRUE(service->WaitReady());
  // Room for every request of the frames below while the call in flight
  // at the kill may last its whole time-out.
  AsyncStateClient client(4096);
  GameLoop game(client);
  ExpectRoundTrip(client, game, 5, 20000);

  // Killed at a uniformly random instant of the call's first second.
  std::mt19937 random{std::random_device{}()};
  const DWORD kill_after = std::uniform_int_distribution<DWORD>(0, 999)(random);
  SCOPED_TRACE(testing::Message() << "killed " << kill_after << " ms into the call");
  const AsyncRequestId in_flight =
      game.Timed([&] { return client.GetClientVKey("async-game", "frame loop", game.Record()); });
  game.Frames(kill_after);
  ASSERT_TRUE(service->Kill());
  game.Frames(500, [&](int frame) { RequestsOfAFrame(client, game, frame); });

  // Started again (the test's own wait for its ready line is no frame of
  // the game): the same helper's client reaches the new service.
  service.reset(new StateServiceProcess());
  ASSERT_TRUE(service->WaitReady());
  ExpectRoundTrip(client, game, 6, 45000);
  EXPECT_NE(nullptr, game.ResultOf(in_flight));
  game.Frames(200, [&](int frame) { RequestsOfAFrame(client, game, frame); });
  game.Close();
  ExpectClosedWell(client, game);
  EXPECT_TRUE(service->Stop());
}

TEST(AsyncClientTest, WebClientRoundTripThenHungService) {
  StateServiceProcess service;
  ASSERT_TRUE(service.WaitReady());
  AsyncWebStateClient web;
  GameLoopOf<AsyncWebStateClient> game(web);
  const AsyncRequestId set = game.Timed(
      [&] { return web.SetLoginState("async-web", "async-web", 4, 5, 6, "web", game.Record()); });
  const AsyncRequestId get =
      game.Timed([&] { return web.GetLoginState("async-web", game.Record()); });
  const AsyncRequestId list = game.Timed([&] { return web.GetAccountList(game.Record()); });
  const AsyncRequestId del =
      game.Timed([&] { return web.DelLoginState("async-web", "async-web", 0, game.Record()); });
  ASSERT_TRUE(game.FramesUntilResult(del, 20000));
  for (AsyncRequestId id : {set, get, list, del}) {
    const AsyncResult& r = *game.ResultOf(id);
    EXPECT_EQ(AsyncStatus::kCompleted, r.status) << r.operation;
    EXPECT_EQ(1, r.ok) << r.operation << " error " << r.error;
  }
  EXPECT_EQ(4u, game.ResultOf(get)->value);
  EXPECT_EQ("web", game.ResultOf(get)->text);
  ASSERT_EQ(1u, game.ResultOf(list)->accounts.size());
  EXPECT_EQ("async-web", game.ResultOf(list)->accounts[0].id);
  {
    SuspendedProcess hung(service.Pid());
    ASSERT_GT(hung.Threads(), 0u);
    const AsyncRequestId key =
        game.Timed([&] { return web.GetClientVKey("async-web", 20000, game.Record()); });
    game.Frames(500, [&](int frame) {
      if (frame % 10 == 0) game.Timed([&] { return web.IsServerAlive(game.Record()); });
    });
    game.Close();
    EXPECT_EQ(AsyncStatus::kAborted, game.ResultOf(key)->status);
  }
  ExpectClosedWell(web, game);
  EXPECT_TRUE(service.Stop());
}

// A game's callback that throws: the exception leaves Poll() (here Close(),
// which hands out everything at once), and the results after it stay for
// the next Poll(), each still handed out once, in order.
TEST(AsyncClientTest, ACallbackThatThrowsLeavesTheRestForTheNextPoll) {
  AsyncStateClient client;
  std::vector<AsyncRequestId> order;
  const auto keep = [&order](const AsyncResult& r) { order.push_back(r.id); };
  const AsyncRequestId first = client.IsServerAlive([&order](const AsyncResult& r) {
    order.push_back(r.id);
    throw std::runtime_error("the game's own fault");
  });
  const AsyncRequestId second = client.IsServerAlive(keep);
  const AsyncRequestId third = client.IsServerAlive(keep);
  EXPECT_THROW(client.Close(0), std::runtime_error);
  // Poll() hands out nothing while the worker holds the lock this instant.
  size_t handed_out = 0;
  for (int i = 0; i < 1000 && handed_out < 2; ++i) handed_out += client.Poll();
  EXPECT_EQ(2u, handed_out);
  EXPECT_EQ(0u, client.Poll());
  EXPECT_EQ((std::vector<AsyncRequestId>{first, second, third}), order);
  EXPECT_EQ(0u, client.Outstanding());
  EXPECT_TRUE(client.Close(40000));
}

}  // namespace

}  // namespace orv
