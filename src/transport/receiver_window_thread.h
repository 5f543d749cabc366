// ReceiverWindowThread: a thread of its own with one hidden message-only
// window, written once for both receiving transports:
//   - CMessageWndReceiver, whose window handle is the port to which peers
//     deliver frames with WM_COPYDATA;
//   - CSocketServerBase, whose window carries events, listen requests and
//     timers while the same thread reads the listen sockets.
// It starts and stops the thread and window, runs the window's timers, takes
// events handed over by other threads (sent, the caller waits, or posted) and
// checks that a dispatched event pointer is one this object handed over: the
// window is reachable by every process of the desktop. What differs between
// the two transports is set in Options and done in the Delegate's hooks.
// Whatever the options, the loop never dispatches a timer message that
// carries a callback address, listen requests are honoured only when this
// object made them, and the loop ends only when this object's Stop (or a
// Start that gave up) asked it to: a WM_QUIT that anyone else posts is
// dropped. Those decisions are platform-free and fuzzed
// (window_message_checks.h, pending_handovers.h).
//
// Threads: every Delegate hook runs on the receiver thread, one message at a
// time. Start, Stop, StartTimer, StopTimer, SendEvent, PostEvent and
// SendListenRequest may be called from any other thread of the process
// (SendEvent and SendListenRequest wait for the receiver thread; Stop waits
// for it to end, so never call Stop from a hook). The owner must Stop before
// its hooks go away; the destructor only ends a thread still left running.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>

#include "base/scoped_handle.h"
#include "channel/message_base.h"
#include "transport/pending_handovers.h"
#include "transport/window_message_checks.h"

namespace orv {

class ReceiverWindowThread {
 public:
  // Private window messages.
  static constexpr UINT kDispatchMessage = window_message::kDispatch;
  static constexpr UINT kAddListenPortMessage = window_message::kAddListenPort;
  static constexpr UINT kRemoveListenPortMessage = window_message::kRemoveListenPort;
  // Caller timer id n is window timer id n + kTimerIdBase.
  static constexpr UINT_PTR kTimerIdBase = window_message::kTimerIdBase;

  // What the owning transport does with what arrives. Receiver thread only.
  class Delegate {
   public:
    // An event from SendEvent or PostEvent, or a caller timer's expiry (a
    // MessageTimer), ownership passed; the result is the window's answer.
    virtual int OnWindowEvent(MessageBase* event) = 0;
    // A listen request (kAddListenPortMessage or kRemoveListenPortMessage)
    // that SendListenRequest made; nobody else's reaches the hook.
    virtual LRESULT OnWindowListenRequest(UINT message, uint32_t port) = 0;
    // A window timer below kTimerIdBase.
    virtual LRESULT OnWindowInternalTimer(UINT_PTR id, LPARAM extra) = 0;
    // A dispatch message whose event this object did not hand over; it is
    // not followed, and answered 0.
    virtual void OnWindowForeignEvent(WPARAM wparam) {}
    // Any other message: true when taken (`*result` is the answer); false
    // passes it to the window class's procedure or the default one.
    virtual bool OnWindowMessage(UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result) {
      return false;
    }
    // Options::idle_hook only: the queue is empty. Returns once there may be
    // work; it must wake for a window message (MsgWaitForMultipleObjectsEx).
    virtual void OnQueueEmpty() {}
    // The window could not be made (`error`: the system's code); the thread
    // ends without a window.
    virtual void OnWindowCreateFailed(DWORD error) {}

   protected:
    ~Delegate() = default;
  };

  struct Options {
    // How long Start waits for the window.
    DWORD start_timeout_ms = 1000;
    // Start also gives up as soon as the thread ends without a window;
    // otherwise it waits the whole time-out.
    bool start_ends_with_thread = false;
    // The window gets a unique name beginning with kReceiverWindowNamePrefix;
    // otherwise none.
    bool unique_window_name = false;
    // The window keeps its class procedure for what no hook takes (the
    // window is subclassed); otherwise DefWindowProcW gets it.
    bool keep_class_procedure = false;
    // The loop takes messages without waiting and calls OnQueueEmpty
    // whenever there is none; otherwise it waits in GetMessageW.
    bool idle_hook = false;
    // Scope trace names (null: no scope) of the thread, the window
    // procedure and the dispatch of an event.
    const char* thread_scope = nullptr;
    const char* procedure_scope = nullptr;
    const char* dispatch_scope = nullptr;
  };

  enum class StartResult {
    kStarted,       // the window exists
    kThreadFailed,  // no thread; `*error` says why
    kTimedOut,      // no window within the start time-out
    kNoWindow,      // the thread ended (or runs on) without a window
  };

  ReceiverWindowThread(Delegate* delegate, const Options& options);
  ~ReceiverWindowThread();
  ReceiverWindowThread(const ReceiverWindowThread&) = delete;
  ReceiverWindowThread& operator=(const ReceiverWindowThread&) = delete;

  // Starts the thread and its window at the highest normal priority. A
  // thread from an earlier Start that still runs is kept. After a time-out
  // the thread may still come up later (say, once another thread lets go of
  // the loader lock): it then quits at once, and Stop waits for that.
  StartResult Start(DWORD* error);
  // Ends the thread (its window goes with it) and waits for it; events still
  // queued are deleted. Harmless when nothing runs.
  void Stop();

  // Repeating window timer id + kTimerIdBase; false without a window.
  bool StartTimer(uint32_t id, uint32_t milliseconds);
  void StopTimer(uint32_t id);

  // Sends a listen request and waits for the hook's answer into `*result`;
  // false (and no answer) without a window. Only requests made here are
  // honoured: one that another process posts or sends to the window is
  // answered -1 and goes no further.
  bool SendListenRequest(UINT message, uint32_t port, LRESULT* result);

  // Hands an event to the receiver thread, ownership passed. SendEvent waits
  // for the hook's result; PostEvent returns at once. An event that cannot be
  // delivered (no window) is deleted.
  int SendEvent(MessageBase* event);
  void PostEvent(MessageBase* event);

  // The window, null while none exists.
  HWND Window() const { return window_.load(); }
  // True on the receiver thread while it runs.
  bool OnThread() const { return running_thread_.load() == GetCurrentThreadId(); }

 private:
  static unsigned __stdcall ThreadMain(void* self);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  // Receiver thread.
  void RunLoop();
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Dispatch(WPARAM wparam);
  LRESULT DispatchListenRequest(UINT message, WPARAM wparam, LPARAM lparam);

  void RequestQuit();    // any thread
  void Join();           // any thread but the receiver thread
  void DeletePending();  // any thread

  Delegate* const delegate_;
  const Options options_;

  std::atomic<HWND> window_{nullptr};
  ScopedHandle start_event_;
  ScopedHandle thread_;
  unsigned thread_id_ = 0;
  // The running receiver thread's id; 0 when none runs.
  std::atomic<DWORD> running_thread_{0};
  std::atomic<bool> quit_requested_{false};
  WNDPROC class_procedure_ = nullptr;  // receiver thread only

  // Events and listen requests handed to the window and not yet taken.
  PendingHandovers pending_;
};

}  // namespace orv
