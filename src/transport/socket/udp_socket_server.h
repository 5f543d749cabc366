// CUDPSocketServer: the socket server over UDP listen sockets on 127.0.0.1.
// Its service thread sleeps until a listen socket is readable or a window
// message arrives (one event for all sockets, waited on together with the
// window queue), so an idle server costs no CPU.
//
// Lending. One other thread may borrow the reading for a while: a client's
// wait that takes its answer where it arrives, instead of having the service
// thread read it and wake the waiting thread (two thread switches and a
// posted message). Lend puts one overlapped read on the first listen socket
// (a client has one; datagrams on any other wait for Return), made by the
// borrower and signalling an event of the borrower's; a datagram
// that arrives while that read is outstanding completes it and is no
// readiness news for the service thread, which reads nothing while the
// reading is lent. ReadLent runs what the read brought through the same
// reassembly under the same lock and, while its sink wants more, puts the
// next read out. A block the borrower's sink does not take goes to the
// service thread as an event, the way of every block read there. Return
// cancels a read still outstanding (what it brought meanwhile goes to the
// service thread too) and, when readiness news came while lent, sets the
// service thread's event, so nothing is lost or read twice. The socket's
// readiness association is never changed on the way: that is a system round
// trip each, and the borrowed reading costs just the read itself. Lend and
// Return nest on the borrowing thread.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <memory>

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
  // reading to it. Returns the event (auto-reset) that is set when its read
  // has something, or null when nothing is lent: no listen socket, or another
  // thread borrows already. Each Lend that returned an event is matched by
  // one Return on the same thread, before the server goes away.
  HANDLE Lend();
  // Borrowing thread, after the event was set: reads what waits on the listen
  // sockets, at most `max_datagrams`, each datagram through the reassembly,
  // each completed block to `sink` first; stops as soon as the sink is
  // satisfied. Returns the datagrams read, -1 when this thread borrows
  // nothing.
  int ReadLent(LentBlockSink* sink, int max_datagrams);
  void Return();

 private:
  // Service thread, with reader_lock_ held: one datagram from each readable
  // listen socket. Returns the datagrams read (an empty one and one too long
  // for the buffer count).
  int _ReadReadySockets();
  // Service thread, without reader_lock_: reads what waits and delivers it,
  // read after read, until a read finds every socket empty (then drained_ is
  // set) or kMaxBurst datagrams are read, or the reading is lent. Requests
  // that keep coming are served without a look at the window queue between
  // two of them; the loop looks at it after the burst. Returns the datagrams
  // read.
  int _ServeWaiting();
  static constexpr int kMaxBurst = 32;

  // The borrower's overlapped read. Made, completed and cancelled on the
  // borrowing thread (the system finishes a read on the thread that made it),
  // under reader_lock_.
  struct LentRead {
    OVERLAPPED overlapped;
    SOCKET socket = INVALID_SOCKET;
    uint32_t port = 0;
    DWORD flags = 0;
    bool outstanding = false;
    char buffer[kReadBufferBytes];
  };
  // With reader_lock_ held, on the borrowing thread: puts the read out on the
  // first listen socket. False when there is none or the system refused it.
  bool _PutLentReadOut();
  // With reader_lock_ held, on the borrowing thread, once the read has ended:
  // runs what it brought through the reassembly. True when a datagram (or an
  // error in its place) was taken.
  bool _TakeLentRead();

  // Set by the system when a datagram reaches a listen socket and no lent
  // read waits for it; auto-reset, so that no request is spent resetting it.
  ScopedHandle readable_;
  // The borrower's, set when its read has ended; auto-reset.
  ScopedHandle lent_readable_;
  // Kept for the life of the server, so that a read the system still
  // finishes never writes into freed memory (see the destructor).
  std::unique_ptr<LentRead> lent_read_;
  // Under reader_lock_: the borrowing thread and how often it has borrowed;
  // whether readable_ woke the service thread while the reading was lent.
  DWORD borrower_ = 0;
  int lent_depth_ = 0;
  bool missed_while_lent_ = false;
  // Under reader_lock_: the service thread's last read found every listen
  // socket empty, so each has its readiness armed again (a read that finds
  // nothing re-enables it): the next datagram sets readable_, and the idle
  // wait needs no read before it. Cleared by every wake-up on readable_,
  // every lending and every new socket.
  bool drained_ = false;
  std::atomic<uint32_t> idle_wakeups_{0};
};

}  // namespace orv
