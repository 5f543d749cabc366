// DirectAnswerSource: where a wait may read its answer itself, on its own
// thread, besides its window's queue: the web client's listen port, the state
// client's AnswerHandOff. The answer then reaches the wait without a posted
// message and a look at the queue. Answers the wait does not take go the
// usual way (the service thread, the window's queue).
//
// Threads: every call on the thread that waits, which owns the client.
#pragma once

#include <windows.h>

namespace orv {

class DirectMessageSink;

class DirectAnswerSource {
 public:
  // At the start of a wait: the event that is set when something may be
  // there to read, or null when the wait reads only its queue. Nests.
  virtual HANDLE BeginDirect() = 0;
  // After the event was set: reads what arrived, at most `max_datagrams`,
  // offering each message to `sink` until it is satisfied. Returns the
  // datagrams read.
  virtual int ReadDirect(DirectMessageSink* sink, int max_datagrams) = 0;
  // At the end of a wait whose BeginDirect returned an event.
  virtual void EndDirect() = 0;

 protected:
  ~DirectAnswerSource() = default;
};

}  // namespace orv
