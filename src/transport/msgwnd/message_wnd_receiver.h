// CMessageWndReceiver: the receiving transport of the window-message network.
// It owns one thread and, on it, one hidden message-only window whose handle
// value is the receiver's port. Peers deliver channel frames to that window
// with WM_COPYDATA, timers are window timers of it, and other threads of this
// process hand it events through a private window message. Everything reaches
// the receiver thread as a MessageBase event passed to OnReceiveMessage, which
// CIPCChannelReceiverT<CMessageWndReceiver> overrides.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_set>

#include "channel/message_base.h"
#include "process/scoped_handle.h"
#include "transport/msgwnd/window_port.h"

namespace orv {

class CMessageWndReceiver {
 public:
  // Private window messages of the receiver window.
  static constexpr UINT WM_MWR_DISPATCH = 2024;
  static constexpr UINT WM_MWR_ADDLISTENPORT = 3024;
  static constexpr UINT WM_MWR_REMOVELISTENPORT = 3025;
  // Caller timer id n is window timer id n + kTimerIdBase.
  static constexpr UINT_PTR kTimerIdBase = 1000;
  // Frames of this many bytes or more are refused.
  static constexpr uint32_t kMaxFrameSize = 15000;

  CMessageWndReceiver() = default;
  // Stops a receiver that is still running: its thread must not outlive the
  // object. Derived receivers stop in their own destructor, before their
  // callbacks go away.
  virtual ~CMessageWndReceiver();
  CMessageWndReceiver(const CMessageWndReceiver&) = delete;
  CMessageWndReceiver& operator=(const CMessageWndReceiver&) = delete;

  // Starts the receiver thread and its window; true when the window exists.
  bool Start();
  // Ends the receiver thread and destroys the window; returns when both are
  // gone. Never call it on the receiver thread.
  void Stop();

  // Repeating window timer id + 1000; any thread of this process.
  bool StartTimer(uint32_t id, uint32_t milliseconds);
  void StopTimer(uint32_t id);

  // Switch reception of frames on or off; `port` must be this receiver's own.
  bool AddListenPort(uint32_t port);
  bool RemoveListenPort(uint32_t port);

  // Hand an event to the receiver thread, ownership passed. SendMessageW waits
  // for the hook's result; PostMessageW returns at once. An event that cannot
  // be delivered (no window) is deleted.
  int SendMessageW(MessageBase* event);
  void PostMessageW(MessageBase* event);

  // Receiver thread: every event, ownership passed; the result becomes the
  // window procedure's answer. This version only logs and deletes it.
  virtual int OnReceiveMessage(MessageBase* event);

  // The port: the window's handle value, 0 while no window exists.
  uint32_t Port() const { return PortFromWindow(window_.load()); }
  HWND Window() const { return window_.load(); }

 private:
  // Receiver thread body.
  static unsigned __stdcall ServiceProc(void* self);
  // Receiver thread: the window procedure.
  static LRESULT CALLBACK MessageProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  // All four run on the receiver thread.
  LRESULT OnAddListenPort(uint32_t port);
  LRESULT OnRemoveListenPort(uint32_t port);
  LRESULT OnInternalTimer(UINT_PTR id);
  LRESULT OnReceiveCopyData(const COPYDATASTRUCT* record);
  // Receiver thread: a WM_MWR_DISPATCH; only events handed over by
  // SendMessageW/PostMessageW of this object are taken.
  LRESULT OnDispatch(WPARAM wparam);

  bool TakePending(MessageBase* event);  // any thread
  void DeleteAllPending();               // any thread

  std::atomic<HWND> window_{nullptr};
  ScopedHandle start_event_;
  ScopedHandle stop_event_;
  int listening_ = 0;  // receiver thread only

  ScopedHandle thread_;
  unsigned thread_id_ = 0;
  WNDPROC previous_proc_ = nullptr;  // receiver thread only

  // Events handed to the window and not yet taken. The window is reachable by
  // every process of the desktop, so a dispatch message's wParam is trusted
  // only when it names one of these.
  std::mutex pending_lock_;
  std::unordered_set<MessageBase*> pending_;
};

}  // namespace orv
