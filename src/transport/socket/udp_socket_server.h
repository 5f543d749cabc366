// CUDPSocketServer: the socket server over UDP listen sockets on 127.0.0.1.
// Its service thread sleeps until a listen socket is readable or a window
// message arrives (one event for all sockets, waited on together with the
// window queue), so an idle server costs no CPU.
//
// Direct reading. One other thread may take over the reading for a while: a
// client's wait that takes its answer where it arrives, instead of having
// the service thread read it and hand it over (a thread switch each way).
// BeginDirect puts one overlapped read on the first listen socket (a client
// has one; datagrams on any other wait for EndDirect), made by the reader and
// signalling an event of the reader's; a datagram that arrives while that
// read is outstanding completes it and is no readiness news for the service
// thread, which reads nothing while the reading is direct. ReadDirect runs
// what the read brought through the same reassembly under the same lock and,
// while its sink wants more, puts the next read out. A block the sink does
// not take goes to the service thread as an event, the way of every block
// read there. EndDirect cancels a read still outstanding (what it brought
// meanwhile goes to the service thread too) and, when readiness news came
// meanwhile, sets the service thread's event, so nothing is lost or read
// twice. The socket's readiness association is never changed on the way:
// that is a system round trip each, and the direct reading costs just the
// read itself. BeginDirect and EndDirect nest on the reading thread.
//
// GiveBack hands the reading back to the service thread before the last
// EndDirect: a wait that has read more datagrams than any answer takes
// without finding its own, or a read the system refuses. Until the
// outermost EndDirect the reading thread then reads nothing directly (its
// waits take their answers the usual way), so no nested wait is left waiting
// on a read that nobody runs.
#pragma once

#include <winsock2.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "base/direct_sink.h"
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

  // Reading thread (any but the service thread; one at a time): the reading
  // is direct from here to the matching EndDirect. Returns the event
  // (auto-reset) that is set when its read has something, or null when the
  // reading stays with the service thread: no listen socket, another thread
  // reads directly, the reading was given back, or the system refused the
  // read. Each BeginDirect, whatever it returned, is matched by one EndDirect
  // on the same thread, before the server goes away.
  HANDLE BeginDirect();
  // Reading thread, after the event was set: reads what waits on the listen
  // socket, at most `max_datagrams`, each datagram through the reassembly,
  // each completed block to `sink` first; stops as soon as the sink is
  // satisfied. Returns the datagrams read, -1 when this thread reads nothing
  // directly (never began, or gave the reading back).
  int ReadDirect(DirectSink* sink, int max_datagrams);
  // Reading thread: the service thread reads again from now on (see above).
  void GiveBack();
  void EndDirect();

 private:
  // Service thread, with reader_lock_ held: one datagram from each readable
  // listen socket. Returns the datagrams read (an empty one and one too long
  // for the buffer count).
  int _ReadReadySockets();
  // Service thread, without reader_lock_: reads what waits and delivers it,
  // read after read, until a read finds every socket empty (then drained_ is
  // set) or kMaxBurst datagrams are read, or another thread reads directly.
  // Requests that keep coming are served without a look at the window queue
  // between two of them; the loop looks at it after the burst. Returns the
  // datagrams read.
  int _ServeWaiting();
  static constexpr int kMaxBurst = 32;

  // The reading thread's overlapped read. Made, completed and cancelled on
  // the reading thread (the system finishes a read on the thread that made it),
  // under reader_lock_.
  struct DirectRead {
    OVERLAPPED overlapped;
    SOCKET socket = INVALID_SOCKET;
    uint32_t port = 0;
    DWORD flags = 0;
    bool outstanding = false;
    char buffer[kReadBufferBytes];
  };
  // With reader_lock_ held, on the reading thread: puts the read out on the
  // first listen socket. A datagram too long for the buffer, which the
  // system hands over at once with an error, is taken and lost, and the read
  // is put out again. False when there is no socket or the system refused
  // the read.
  bool _PutDirectReadOut();
  // With reader_lock_ held: whether another thread reads the sockets now.
  bool _ReadingIsDirect() const { return direct_depth_ > 0 && !given_back_; }
  // With reader_lock_ held, on the reading thread: cancels and takes a read
  // still outstanding, and wakes the service thread for what it missed.
  void _GiveBackLocked();
  // With reader_lock_ held, on the reading thread, once the read has ended:
  // runs what it brought through the reassembly. True when a datagram (or an
  // error in its place) was taken.
  bool _TakeDirectRead();

  // Set by the system when a datagram reaches a listen socket and no direct
  // read waits for it; auto-reset, so that no request is spent resetting it.
  ScopedHandle readable_;
  // The reading thread's, set when its read has ended; auto-reset.
  ScopedHandle direct_readable_;
  // Kept for the life of the server, so that a read the system still
  // finishes never writes into freed memory (see the destructor).
  std::unique_ptr<DirectRead> direct_read_;
  // Under reader_lock_: the reading thread and how deeply its direct reading
  // nests; whether it gave the reading back before the outermost EndDirect;
  // whether readable_ woke the service thread while the reading was direct.
  DWORD reader_ = 0;
  int direct_depth_ = 0;
  bool given_back_ = false;
  bool missed_while_direct_ = false;
  // Under reader_lock_: the service thread's last read found every listen
  // socket empty, so each has its readiness armed again (a read that finds
  // nothing re-enables it): the next datagram sets readable_, and the idle
  // wait needs no read before it. Cleared by every wake-up on readable_,
  // every direct reading and every new socket.
  bool drained_ = false;
  std::atomic<uint32_t> idle_wakeups_{0};
};

}  // namespace orv
