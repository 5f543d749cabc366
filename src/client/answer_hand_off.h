// AnswerHandOff: how the state client's receiver thread hands an awaited
// answer to the wait in progress without a posted message. While a wait
// reads it (BeginDirect .. EndDirect), the receiver thread leaves a copy of
// the answer's bytes here and sets an event; the waiting thread, woken by
// that event alone, takes the copies (ReadDirect) and needs no look at its
// queue. The wire, the window and the answers' way through message 5001 are
// unchanged: whatever the wait does not take, and every answer that comes
// while no wait reads here, goes to the window as before.
//
// Threads: Offer runs on the receiver thread; every other call on the thread
// that waits (the client's creator). A mutex guards the copies, held only to
// add or take them.
#pragma once

#include <windows.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "base/scoped_handle.h"
#include "client/direct_answer_source.h"

namespace orv {

class AnswerHandOff final : public DirectAnswerSource {
 public:
  // At most this many copies wait here; more go to the window.
  static constexpr size_t kMaxWaiting = 16;

  // Where an answer goes that no wait takes here: the window's way. Runs on
  // the waiting thread, inside ReadDirect and EndDirect.
  class Fallback {
   public:
    virtual void PostAnswer(const uint8_t* data, uint32_t length) = 0;

   protected:
    ~Fallback() = default;
  };

  explicit AnswerHandOff(Fallback* fallback);

  // Waiting thread. The event (auto-reset) is set when a copy waits.
  HANDLE BeginDirect() override;
  int ReadDirect(DirectMessageSink* sink, int max_datagrams) override;
  void EndDirect() override;

  // Receiver thread: keeps a copy for the wait in progress; false (nothing
  // kept) when none reads here or too many copies wait already.
  bool Offer(const uint8_t* data, uint32_t length);

 private:
  // Takes every waiting copy.
  std::vector<std::vector<uint8_t>> _TakeAll();

  Fallback* fallback_;
  ScopedHandle ready_;
  std::mutex lock_;
  // Under lock_: how deeply waits read here (they nest on the waiting
  // thread) and the copies.
  int depth_ = 0;
  std::vector<std::vector<uint8_t>> waiting_;
};

}  // namespace orv
