// CSocketServerBase: a service thread with a hidden message-only window, the
// listen sockets, and the reassembly tables it inherits. Completed blocks
// become MessageReceiveData events that reach OnReceiveMessage on the service
// thread; CIPCChannelReceiverT<CUDPSocketServer> overrides that hook.
//
// Threads: the service thread owns the window, the listen list and the
// tables; everything that touches them runs there, one at a time. Other
// threads reach it only through window messages (AddListenPort,
// RemoveListenPort and SendMessageW wait for it; PostMessageW and Stop post).
#pragma once

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "base/scoped_handle.h"
#include "channel/message_base.h"
#include "transport/socket/socket_receiver.h"

namespace orv {

class CSocketServerBase : public socket_receiver_t {
 public:
  // Private window messages of the service window.
  static constexpr UINT kDispatchMessage = 2024;
  static constexpr UINT kAddListenPortMessage = 3024;
  static constexpr UINT kRemoveListenPortMessage = 3025;
  // Caller timer id n is window timer id n + kTimerIdBase.
  static constexpr UINT_PTR kTimerIdBase = 1000;

  CSocketServerBase() = default;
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

  HWND Window() const { return window_.load(); }

 protected:
  struct ListenEntry {
    SOCKET socket;
    uint32_t port;
  };

  // Service thread: a block is complete; it becomes a MessageReceiveData that
  // is handled after the current CheckSocket returns (see _DeliverCompleted).
  bool on_block_received(uint32_t port, const uint8_t* buffer,
                         uint32_t buffer_length, uint32_t block_length) override;

  // In the order they were added; service thread only (and the destructor).
  std::vector<ListenEntry> listen_entries_;

 private:
  // Service thread body.
  static unsigned __stdcall ServiceProc(void* self);
  // Service thread: the window procedure.
  static LRESULT CALLBACK MessageProc(HWND window, UINT message, WPARAM wparam,
                                      LPARAM lparam);
  // Service thread: a dispatch message; only events this object handed to its
  // window are taken (any process of the desktop can reach the window).
  LRESULT _OnDispatch(WPARAM wparam);

  // Service thread, after each CheckSocket: hands the events of the blocks
  // it completed to OnReceiveMessage, in order.
  void _DeliverCompleted();

  bool _TakePending(MessageBase* event);  // any thread
  void _DeleteAllPending();               // any thread
  void _RequestQuit();                    // any thread
  void _JoinThread();                     // any thread but the service thread

  std::atomic<HWND> window_{nullptr};
  ScopedHandle start_event_;
  ScopedHandle stop_event_;
  ScopedHandle thread_;
  unsigned thread_id_ = 0;
  std::atomic<bool> quit_requested_{false};
  // The running service thread's id; 0 when none runs.
  std::atomic<DWORD> service_thread_{0};
  // Service thread only: events of blocks completed by the current CheckSocket.
  std::vector<MessageBase*> completed_;

  std::mutex pending_lock_;
  std::unordered_set<MessageBase*> pending_;
};

}  // namespace orv
