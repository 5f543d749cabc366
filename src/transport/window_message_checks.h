// What a receiver window does with a message, decided from plain values.
// Every message of the window may come from any local process, so these
// checks are free of <windows.h> and fuzzed natively
// (window_message_checks_fuzz.cpp). ReceiverWindowThread acts on the first
// two (its loop and its window procedure), CMessageWndReceiver on the third
// (WM_COPYDATA). Platform-free.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orv {

namespace window_message {

// Message numbers (the Win32 values, checked against <windows.h> where they
// are used) and the private messages of the receiver window.
constexpr uint32_t kQuit = 0x0012;           // WM_QUIT
constexpr uint32_t kCopyData = 0x004A;       // WM_COPYDATA
constexpr uint32_t kTimer = 0x0113;          // WM_TIMER
constexpr uint32_t kDispatch = 2024;         // wParam: an event
constexpr uint32_t kAddListenPort = 3024;    // wParam: a port
constexpr uint32_t kRemoveListenPort = 3025;  // wParam: a port
// Caller timer id n is window timer id n + kTimerIdBase.
constexpr uintptr_t kTimerIdBase = 1000;
// Frames of this many bytes or more are refused.
constexpr uint32_t kMaxFrameSize = 15000;

// A message taken from the thread's queue: dispatched, dropped, or the end
// of the loop. A timer message with a callback address is dropped (the system
// would call that address); a WM_QUIT ends the loop only when this object
// asked for it and is dropped otherwise.
enum class QueuedAction { kDispatch, kDrop, kEndLoop };
QueuedAction ClassifyQueued(uint32_t message, uintptr_t lparam, bool quit_requested);

// Where the window procedure sends a message. kEvent and kListenRequest are
// honoured only when the pending table (pending_handovers.h) knows them.
enum class Route {
  kInternalTimer,  // WM_TIMER below kTimerIdBase: the transport's own, no event
  kCallerTimer,    // WM_TIMER from kTimerIdBase: a timer event, CallerTimerId
  kEvent,          // kDispatch
  kListenRequest,  // kAddListenPort, kRemoveListenPort
  kOther,          // the owner's hook, else the class or default procedure
};
Route RouteMessage(uint32_t message, uintptr_t wparam);
// The caller's id of a window timer id from kTimerIdBase on.
uint32_t CallerTimerId(uintptr_t wparam);

// A WM_COPYDATA frame: refused while not listening (answer 0), refused as
// invalid without a record, with kMaxFrameSize bytes or more, or with a size
// but no data (answer -1), accepted otherwise.
enum class CopyDataCheck { kNotListening, kInvalid, kAccept };
CopyDataCheck CheckCopyData(bool listening, bool has_record, size_t size, bool has_data);

}  // namespace window_message

}  // namespace orv
