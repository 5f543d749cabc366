// CSocketServerBase: a service thread with a hidden message-only window, the
// listen sockets, and the reassembly tables it inherits. Completed blocks
// become MessageReceiveData events that reach OnReceiveMessage on the service
// thread; CIPCChannelReceiverT<CUDPSocketServer> overrides that hook.
//
// Threads: the service thread owns the window and the listen list; the
// events and every callback run there, one at a time. Other threads reach it
// only through window messages (AddListenPort, RemoveListenPort and
// SendMessageW wait for it; PostMessageW and Stop post). The thread and its
// window are a ReceiverWindowThread (transport/receiver_window_thread.h),
// whose idle hook reads the sockets. Reading the sockets and the reassembly
// tables may go to one other thread for a while (CUDPSocketServer::
// BeginDirect): whoever reads holds reader_lock_, so there is one reader at a
// time.
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <vector>

#include "channel/message_base.h"
#include "transport/receiver_window_thread.h"
#include "base/direct_sink.h"
#include "transport/socket/socket_receiver.h"

namespace orv {

class MessageReceiveData;

class CSocketServerBase : public socket_receiver_t, private ReceiverWindowThread::Delegate {
 public:
  // Private window messages of the service window.
  static constexpr UINT kDispatchMessage = ReceiverWindowThread::kDispatchMessage;
  static constexpr UINT kAddListenPortMessage = ReceiverWindowThread::kAddListenPortMessage;
  static constexpr UINT kRemoveListenPortMessage = ReceiverWindowThread::kRemoveListenPortMessage;
  // How long Start waits for the window.
  static constexpr DWORD kStartTimeoutMs = 1000;

  CSocketServerBase();
  // Waits for a service thread that is still running (say, one that came up
  // after Start gave up on it) and closes any listen socket left. Final
  // classes Stop in their own destructor, before their callbacks go away.
  virtual ~CSocketServerBase();

  // Service thread: every event, ownership passed. This one deletes it.
  virtual int OnReceiveMessage(MessageBase* event);
  // Service thread: 0 on success, -1 on failure.
  virtual int OnAddListenPort(uint32_t port, LPARAM extra) = 0;
  virtual int OnRemoveListenPort(uint32_t port, LPARAM extra) = 0;
  // Service thread: called whenever no window message is waiting; serves at
  // most one datagram per readable socket, or waits until a socket becomes
  // readable or a window message arrives.
  virtual void CheckSocket() = 0;
  // Service thread: window timers below id 1000. Does nothing.
  int OnInternalTimer(UINT_PTR id, LPARAM extra);

  // Starts the service thread and its window; false when the window is not
  // there within 1000 ms.
  bool Start();
  // Ends the service thread and drops all partial blocks. Harmless when
  // nothing runs. Never call it on the service thread.
  void Stop();

  // Open / close the listen socket of `port` on 127.0.0.1; any thread but
  // the service thread's callbacks may wait for this.
  bool AddListenPort(uint32_t port);
  bool RemoveListenPort(uint32_t port);

  // Hand an event to the service thread, ownership passed. SendMessageW waits
  // for OnReceiveMessage's result; PostMessageW returns at once. An event
  // that cannot be delivered is deleted.
  int SendMessageW(MessageBase* event);
  void PostMessageW(MessageBase* event);

  // Window timer id + 1000, repeating; expiries arrive as timer events.
  bool StartTimer(uint32_t id, uint32_t milliseconds);
  void StopTimer(uint32_t id);

  // The port the system picks for a socket bound to port 0 on 127.0.0.1,
  // released again at once; 0 on failure.
  uint32_t GetAvailablePort();

  HWND Window() const { return thread_.Window(); }

 protected:
  struct ListenEntry {
    SOCKET socket;
    uint32_t port;
  };

  // Service thread: a block is complete; it becomes a MessageReceiveData that
  // is handled after the current CheckSocket returns (see _DeliverCompleted).
  bool on_block_received(uint32_t port, const uint8_t* buffer,
                         uint32_t buffer_length, uint32_t block_length) override;

  // In the order they were added; changed on the service thread only, read
  // by whoever reads the sockets; under reader_lock_ (but in the destructor).
  std::vector<ListenEntry> listen_entries_;
  // Held by whoever reads a listen socket or touches the reassembly tables or
  // the listen list; only for a read or an update, never across a wait.
  std::mutex reader_lock_;
  // Under reader_lock_, while another thread reads directly: the sink for
  // the blocks it completes (CUDPSocketServer::ReadDirect).
  DirectSink* direct_sink_ = nullptr;

  // Service thread, after each CheckSocket (and by CheckSocket between two
  // reads, without reader_lock_): hands the events of the blocks completed
  // so far to OnReceiveMessage, in order.
  void _DeliverCompleted();

 private:
  // ReceiverWindowThread::Delegate; all run on the service thread.
  int OnWindowEvent(MessageBase* event) override { return OnReceiveMessage(event); }
  LRESULT OnWindowListenRequest(UINT message, uint32_t port) override;
  LRESULT OnWindowInternalTimer(UINT_PTR id, LPARAM extra) override {
    return OnInternalTimer(id, extra);
  }
  void OnQueueEmpty() override;

  // Service thread only: events of blocks completed by the current CheckSocket.
  std::vector<MessageBase*> completed_;
  ReceiverWindowThread thread_;
};

}  // namespace orv
