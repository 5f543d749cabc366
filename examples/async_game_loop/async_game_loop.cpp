// orv_example_async_game_loop: a game's frame loop that never waits for the
// state service, through orvlumenclient_async.hpp.
//
// orv::AsyncStateClient owns the state client on a worker thread of its
// own; the loop below (the game's main thread) only queues requests and
// calls Poll() once per frame, which runs the callbacks of the requests that
// have finished, here on the main thread. The callbacks chain the session:
// is the service there (IsServerAlive), record the login state of one
// account (SetLoginState2), read it back (GetLoginState3), list the accounts
// (GetAccountList2), delete the state (DelLoginState2) and read it once more.
// A failed step prints the code GetLastError() gave for its call. Whatever
// the service does (absent, hung, killed), a frame only ever spends the
// microseconds of a queue operation in the helper.
//
// Needs a running state service; the SDK's bin/orv-state-service.exe will
// do. Exit status 0 when every step did what it should, 1 otherwise.
#include <windows.h>

#include <cstdio>
#include <string>

#include "orvlumenclient_async.hpp"

namespace {

const char kName1[] = "example-async";
const char kName2[] = "Game with a frame loop";
const char kText[] = "hello from the frame loop";

// The game's side of the session: what the callbacks found.
struct Session {
  bool done = false;
  bool failed = false;

  // True when `r` succeeded; otherwise the session ends as failed.
  bool Check(const orv::AsyncResult& r) {
    if (r.status == orv::AsyncStatus::kCompleted && r.ok) return true;
    std::fprintf(stderr, "orv_example_async_game_loop: %s failed, error %lu\n", r.operation,
                 r.error);
    failed = done = true;
    return false;
  }
};

void ListAndDelete(orv::AsyncStateClient& client, Session& session);

void Start(orv::AsyncStateClient& client, Session& session) {
  // Queued at once, run by the worker in this order.
  client.IsServerAlive([&session](const orv::AsyncResult& r) {
    if (session.Check(r)) std::printf("alive: %d\n", r.ok);
  });
  client.SetLoginState2(kName1, kName2, 1, 2, 3, kText, [&session](const orv::AsyncResult& r) {
    if (session.Check(r)) {
      std::printf("set: \"%s\" \"%s\" 1 2 3 \"%s\"\n", kName1, kName2, kText);
    }
  });
  client.GetLoginState3(kName1, kName2, [&client, &session](const orv::AsyncResult& r) {
    if (!session.Check(r)) return;
    std::printf("get: value %u, data \"%s\", text \"%s\"\n", r.value, r.data.c_str(),
                r.text.c_str());
    if (r.value != 1 || r.text != kText) {
      std::fprintf(stderr, "orv_example_async_game_loop: another state came back\n");
      session.failed = session.done = true;
      return;
    }
    ListAndDelete(client, session);  // requests made from a callback
  });
}

void ListAndDelete(orv::AsyncStateClient& client, Session& session) {
  client.GetAccountList2(0, [&session](const orv::AsyncResult& r) {
    if (!session.Check(r)) return;
    std::printf("list: %u account(s)\n", static_cast<unsigned>(r.accounts.size()));
    for (size_t i = 0; i < r.accounts.size(); ++i) {
      std::printf("  id \"%s\" pt \"%s\"\n", r.accounts[i].id.c_str(), r.accounts[i].pt.c_str());
    }
  });
  client.DelLoginState2(kName1, kName2, 0, [&session](const orv::AsyncResult& r) {
    if (session.Check(r)) std::printf("delete: \"%s\" \"%s\"\n", kName1, kName2);
  });
  client.GetLoginState3(kName1, kName2, [&session](const orv::AsyncResult& r) {
    if (!session.Check(r)) return;
    std::printf("get after delete: value %u, text \"%s\"\n", r.value, r.text.c_str());
    if (r.value != 0 || !r.text.empty()) session.failed = true;
    session.done = true;
  });
}

}  // namespace

int main() {
  Session session;
  orv::AsyncStateClient client;
  Start(client, session);
  // The frame loop: 60 frames a second, for a minute at most.
  for (int frame = 0; frame < 60 * 60 && !session.done; ++frame) {
    client.Poll();  // the callbacks of finished requests run here
    // ... the game's own work of the frame ...
    Sleep(16);
  }
  if (!session.done) {
    std::fprintf(stderr, "orv_example_async_game_loop: no answer within a minute\n");
    session.failed = true;
  }
  // Lets the worker give its client back before the program ends; without
  // the wait the destructor would leave that to the worker, detached.
  client.Close(5000);
  std::fflush(stdout);
  return session.failed ? 1 : 0;
}
