#include "transport/window_message_checks.h"

#include <gtest/gtest.h>

#include <memory>

#include "transport/pending_handovers.h"

namespace orv {

namespace {

using namespace window_message;

constexpr uint32_t kSysTimer = 0x0118;

TEST(WindowMessageChecks, QueuedMessagesThatAreDroppedOrEndTheLoop) {
  const struct {
    uint32_t message;
    uintptr_t lparam;
    bool quit_requested;
    QueuedAction action;
  } cases[] = {
      {kQuit, 0, false, QueuedAction::kDrop},         // posted by someone else
      {kQuit, 0, true, QueuedAction::kEndLoop},       // our own Stop
      {kTimer, 0x401000, false, QueuedAction::kDrop},  // a callback address
      {kSysTimer, 1, true, QueuedAction::kDrop},
      {kTimer, 0, false, QueuedAction::kDispatch},    // our own timers
      {kSysTimer, 0, false, QueuedAction::kDispatch},
      {kDispatch, 0x401000, false, QueuedAction::kDispatch},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassifyQueued(c.message, c.lparam, c.quit_requested), c.action)
        << c.message << " " << c.lparam << " " << c.quit_requested;
  }
}

TEST(WindowMessageChecks, RoutesAndCopyData) {
  EXPECT_EQ(RouteMessage(kTimer, 999), Route::kInternalTimer);
  EXPECT_EQ(RouteMessage(kTimer, 1000), Route::kCallerTimer);
  EXPECT_EQ(CallerTimerId(1004), 4u);
  EXPECT_EQ(RouteMessage(kDispatch, 0), Route::kEvent);
  EXPECT_EQ(RouteMessage(kAddListenPort, 1), Route::kListenRequest);
  EXPECT_EQ(RouteMessage(kRemoveListenPort, 1), Route::kListenRequest);
  EXPECT_EQ(RouteMessage(kCopyData, 0), Route::kOther);

  EXPECT_EQ(CheckCopyData(false, true, 3, true), CopyDataCheck::kNotListening);
  EXPECT_EQ(CheckCopyData(true, false, 0, false), CopyDataCheck::kInvalid);
  EXPECT_EQ(CheckCopyData(true, true, 14999, true), CopyDataCheck::kAccept);
  EXPECT_EQ(CheckCopyData(true, true, 15000, true), CopyDataCheck::kInvalid);
  EXPECT_EQ(CheckCopyData(true, true, 10, false), CopyDataCheck::kInvalid);
  EXPECT_EQ(CheckCopyData(true, true, 0, false), CopyDataCheck::kAccept);
}

TEST(PendingHandovers, EachEntryIsTakenOnceAndASenderAsksItsFlag) {
  PendingHandovers pending;
  auto posted = std::make_unique<MessageBase>(1);
  auto sent = std::make_unique<MessageBase>(2);
  bool taken = false;
  pending.AddPosted(posted.get());
  pending.AddSent(sent.get(), &taken);
  EXPECT_TRUE(pending.Take(sent.get()));
  EXPECT_TRUE(taken);
  EXPECT_FALSE(pending.Take(sent.get()));
  EXPECT_FALSE(pending.Reclaim(sent.get(), taken));  // the receiving side has it
  bool untouched = false;
  auto unsent = std::make_unique<MessageBase>(3);
  pending.AddSent(unsent.get(), &untouched);
  EXPECT_TRUE(pending.Reclaim(unsent.get(), untouched));  // nobody took it
  EXPECT_FALSE(pending.Take(unsent.get()));
  // The rest goes to whoever cleans up, and a waiting sender learns so.
  bool waiting = false;
  pending.AddSent(unsent.get(), &waiting);
  const std::vector<MessageBase*> left = pending.TakeAll();
  EXPECT_EQ(left.size(), 2u);
  EXPECT_TRUE(waiting);
  EXPECT_FALSE(pending.Take(posted.get()));
}

TEST(PendingHandovers, AListenRequestCountsOnceAndOnlyForItsMessageAndPort) {
  PendingHandovers pending;
  const PendingHandovers::ListenRequest request = {kAddListenPort, 77};
  const uintptr_t name = reinterpret_cast<uintptr_t>(&request);
  EXPECT_FALSE(pending.TakeListenRequest(name, kAddListenPort, 77));  // not in flight
  pending.AddListenRequest(&request);
  EXPECT_FALSE(pending.TakeListenRequest(0, kAddListenPort, 77));
  EXPECT_FALSE(pending.TakeListenRequest(name, kRemoveListenPort, 77));
  EXPECT_FALSE(pending.TakeListenRequest(name, kAddListenPort, 78));
  EXPECT_TRUE(pending.TakeListenRequest(name, kAddListenPort, 77));
  EXPECT_FALSE(pending.TakeListenRequest(name, kAddListenPort, 77));
  pending.RemoveListenRequest(&request);
}

}  // namespace

}  // namespace orv
