// DirectSource: where a wait reads its answer itself, on its own thread,
// besides the slot the receiving thread fills: the web client's listen port
// (CClientServerResponser). The answer then reaches the wait without a
// thread switch. What the wait does not take goes the usual way (through the
// receiving thread, and from there to the slot).
//
// Threads: every call on the thread that waits, which owns the client.
#pragma once

#include <windows.h>

namespace orv {

class DirectSink;

class DirectSource {
 public:
  // At the start of a wait: the event that is set when something may be
  // there to read, or null when the wait reads only the slot. Nests; each
  // call is matched by one EndDirect.
  virtual HANDLE BeginDirect() = 0;
  // After the event was set (or for a last look): reads what arrived, at
  // most `max_datagrams`, offering each message to `sink` until it is
  // satisfied. Returns the datagrams read, -1 when nothing is read directly
  // any more.
  virtual int ReadDirect(DirectSink* sink, int max_datagrams) = 0;
  // The receiving thread reads again, up to the outermost EndDirect.
  virtual void GiveBack() = 0;
  virtual void EndDirect() = 0;

 protected:
  ~DirectSource() = default;
};

}  // namespace orv
