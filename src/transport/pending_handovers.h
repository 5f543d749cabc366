// PendingHandovers: what the owner of a receiver window handed to its window
// and the receiver thread has not taken yet: events (posted, or sent while
// the sender waits) and listen requests in flight. A dispatch message's wParam
// or a listen request's lParam counts only when it names one of these, since
// any local process can post to the window. Platform-free; fuzzed with the
// window's other checks (window_message_checks_fuzz.cpp).
//
// Each entry is taken exactly once, by whoever then owns the event: the
// receiving side (Take, before its hook runs) or the cleanup after the thread
// has ended (TakeAll). A sent event's entry carries its sender's flag, set
// when the entry is taken: once the hook has freed the event, its address
// may be another event's, so a sender asks its flag (Reclaim), never an
// address lookup, whether the event is still its own.
//
// Threads: any; one lock. Nothing here dereferences an event, and a listen
// request only while it is in the table (its sender is then still waiting).
#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "channel/message_base.h"

namespace orv {

class PendingHandovers {
 public:
  struct ListenRequest {
    uint32_t message;
    uint32_t port;
  };

  void AddPosted(MessageBase* event);
  // `*taken` turns true when the entry is taken; read it through Reclaim.
  void AddSent(MessageBase* event, bool* taken);
  // The receiving side, or a poster whose post failed: true when `event`
  // names an entry, which is then gone (the event is the caller's).
  bool Take(MessageBase* event);
  // A sender after its send: true when nobody took the event, which is then
  // the caller's again (its entry gone).
  bool Reclaim(MessageBase* event, const bool& taken);
  // Every entry, gone from the table (senders' flags set): the events are
  // the caller's to delete.
  std::vector<MessageBase*> TakeAll();

  void AddListenRequest(const ListenRequest* request);
  void RemoveListenRequest(const ListenRequest* request);
  // True when `lparam` names a request in flight for `message` and `port`;
  // it is then gone, so it is honoured once.
  bool TakeListenRequest(uintptr_t lparam, uint32_t message, uint32_t port);

 private:
  std::mutex lock_;
  std::unordered_map<MessageBase*, bool*> events_;
  std::unordered_set<const ListenRequest*> listen_requests_;
};

}  // namespace orv
