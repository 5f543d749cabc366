// CUDPSocketServer: the socket server over UDP listen sockets on 127.0.0.1.
// Its service thread sleeps until a listen socket is readable or a window
// message arrives (one event for all sockets, waited on together with the
// window queue), so an idle server costs no CPU.
//
// Lending. One other thread may borrow the reading for a while: a client's
// wait that takes its answer where it arrives, instead of having the service
// thread read it and wake the waiting thread (two thread switches and a
// posted message). Lend points every listen socket at an event of the
// borrower's; from then on the service thread reads none of them, and the
// borrower waits for that event and reads with ReadLent, which runs the same
// reassembly under the same lock. A block the borrower's sink does not take
// goes to the service thread as an event, the way of every block read there.
// Return points the sockets back; whatever came meanwhile and was not read
// signals the service thread's event at once, so nothing is lost or read
// twice. Lend and Return nest on the borrowing thread.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstdint>

#include "base/scoped_handle.h"
#include "transport/socket/socket_server_base.h"

namespace orv {

class CUDPSocketServer : public CSocketServerBase {
 public:
  static constexpr uint32_t kReadBufferBytes = 1500;

  CUDPSocketServer();
  // Stops a server still running (see CSocketServerBase).
  ~CUDPSocketServer() override;

  // Service thread.
  int OnAddListenPort(uint32_t port, LPARAM extra) override;
  int OnRemoveListenPort(uint32_t port, LPARAM extra) override;
  void CheckSocket() override;

  // How often the service thread has come back from its idle wait. An idle
  // server wakes only for work; a polling one would count thousands a second.
  uint32_t IdleWakeups() const { return idle_wakeups_.load(); }

  // Borrowing thread (any but the service thread; one at a time): lends the
  // reading to it. Returns the event (auto-reset) that is set when a listen
  // socket may be readable, or null when nothing is lent: no listen socket,
  // or another thread borrows already. Each Lend that returned an event is
  // matched by one Return on the same thread.
  HANDLE Lend();
  // Borrowing thread, after the event was set: reads what waits on the listen
  // sockets, at most `max_datagrams`, each datagram through the reassembly,
  // each completed block to `sink` first; stops as soon as the sink is
  // satisfied. Returns the datagrams read, -1 when this thread borrows
  // nothing.
  int ReadLent(LentBlockSink* sink, int max_datagrams);
  void Return();

 private:
  // Whoever reads, with reader_lock_ held: one datagram from each readable
  // listen socket, or, for a borrower (`sink` set), all that wait up to
  // `max_datagrams` and only until the sink is satisfied. Returns the
  // datagrams read (an empty one and one too long for the buffer count).
  int _ReadReadySockets(LentBlockSink* sink, int max_datagrams);

  // Set by the system when a datagram reaches any listen socket, unless lent;
  // auto-reset, so that no request is spent resetting it.
  ScopedHandle readable_;
  // The borrower's: set instead while the reading is lent.
  ScopedHandle lent_readable_;
  // Under reader_lock_: the borrowing thread and how often it has borrowed.
  DWORD borrower_ = 0;
  int lent_depth_ = 0;
  std::atomic<uint32_t> idle_wakeups_{0};
};

}  // namespace orv
