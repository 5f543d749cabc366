// CMessageWndReceiver: the receiving transport of the window-message network.
// It owns one thread and, on it, one hidden message-only window whose handle
// value is the receiver's port. Peers deliver channel frames to that window
// with WM_COPYDATA, timers are window timers of it, and other threads of this
// process hand it events through a private window message. Everything reaches
// the receiver thread as a MessageBase event passed to OnReceiveMessage, which
// CIPCChannelReceiverT<CMessageWndReceiver> overrides. The thread and its
// window are a ReceiverWindowThread (transport/receiver_window_thread.h); this
// class adds the frames, the listening switch and its log lines.
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/address_bits.h"
#include "channel/message_base.h"
#include "transport/msgwnd/window_port.h"
#include "transport/receiver_window_thread.h"

namespace orv {

class CMessageWndReceiver : private ReceiverWindowThread::Delegate {
 public:
  // Private window messages of the receiver window.
  static constexpr UINT WM_MWR_DISPATCH = ReceiverWindowThread::kDispatchMessage;
  static constexpr UINT WM_MWR_ADDLISTENPORT = ReceiverWindowThread::kAddListenPortMessage;
  static constexpr UINT WM_MWR_REMOVELISTENPORT = ReceiverWindowThread::kRemoveListenPortMessage;
  // Frames of this many bytes or more are refused.
  static constexpr uint32_t kMaxFrameSize = window_message::kMaxFrameSize;
  // How long Start waits for the window.
  static constexpr DWORD kStartTimeoutMs = 3000;

  CMessageWndReceiver();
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
  uint32_t Port() const { return PortFromWindow(thread_.Window()); }
  HWND Window() const { return thread_.Window(); }

 private:
  // ReceiverWindowThread::Delegate; all run on the receiver thread.
  int OnWindowEvent(MessageBase* event) override { return OnReceiveMessage(event); }
  LRESULT OnWindowListenRequest(UINT message, uint32_t port) override;
  LRESULT OnWindowInternalTimer(UINT_PTR id, LPARAM extra) override { return OnInternalTimer(id); }
  void OnWindowForeignEvent(WPARAM wparam) override;
  bool OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) override;
  void OnWindowCreateFailed(DWORD error) override;

  // All four run on the receiver thread.
  LRESULT OnAddListenPort(uint32_t port);
  LRESULT OnRemoveListenPort(uint32_t port);
  LRESULT OnInternalTimer(UINT_PTR id);
  LRESULT OnReceiveCopyData(const COPYDATASTRUCT* record);

  int listening_ = 0;  // receiver thread only
  ReceiverWindowThread thread_;
};

}  // namespace orv
